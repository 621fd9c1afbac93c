#pragma once

// One request-rate limit of a Binance exchange-information answer; the same record on every market. Read from
// the exchange's camel-case keys and from the snake-case names it is written under (cached text).

#include <cstdint>
#include <string>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"

namespace ri_vevizidav::binance::models {

struct RateLimits {
    std::string rate_limit_type;
    std::string interval;
    std::uint16_t interval_num = 0;
    std::uint32_t limit = 0;
    friend bool operator==(const RateLimits&, const RateLimits&) = default;
};

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::RateLimits> {
    using T = ri_vevizidav::binance::models::RateLimits;
    static constexpr auto description = json::record<T>(
        "RateLimits", json::field(&T::rate_limit_type, "rate_limit_type").alias("rateLimitType"),
        json::field(&T::interval, "interval"), json::field(&T::interval_num, "interval_num").alias("intervalNum"),
        json::field(&T::limit, "limit"));
};

// The readers of these records, compiled once in binance/models/readers.cpp (platform/json/extern_reader.h).
#define KN_BINANCE_RATE_LIMIT_READERS(declare) declare(ri_vevizidav::binance::models::RateLimits)
KN_BINANCE_RATE_LIMIT_READERS(KN_JSON_EXTERN_READER);
