#pragma once

// A point of a time series: the available-balance history, drawdowns and market updates are made of them.

#include <string>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"

namespace kestrelon::statistics {

struct ValueWithTime {
    double value = 0.0;
    platform::text::UtcTime timestamp{};

    friend bool operator==(const ValueWithTime&, const ValueWithTime&) = default;
};

}  // namespace kestrelon::statistics

// ValueWithTime { value: 1.5, timestamp: 2024-01-02T03:04:05Z }
template <>
struct platform::text::Debug<kestrelon::statistics::ValueWithTime> {
    static void write(std::string& out, const kestrelon::statistics::ValueWithTime& v) {
        DebugStruct(out, "ValueWithTime").field("value", v.value).field("timestamp", v.timestamp).finish();
    }
};
