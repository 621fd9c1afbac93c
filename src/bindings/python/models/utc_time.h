#pragma once

// The date-time of the Python records: a UTC instant to the nanosecond over the whole range a Python
// `datetime` can hold (years 1 to 9999), wider than the core's nanosecond time points (1677 to 2262).
// Record fields keep this type so that any UTC datetime assigned from Python is stored; the writers that
// need a 64-bit nanosecond count report instants beyond that count's range.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "platform/text/datetime.h"

namespace bindings::python::models {

struct UtcTime {
    std::int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
    // 0..999'999'999; from 1'000'000'000 on, an instant inside the leap second that follows `seconds`
    // (which then ends a minute), as Python writes it: second 59 with the fold flag set.
    std::uint32_t nanos = 0;

    bool in_leap_second() const { return nanos >= 1'000'000'000; }

    static UtcTime from_core(platform::text::UtcTime time);
    // The core time point, or nothing when the instant lies outside 1677-09-21 .. 2262-04-11.
    std::expected<platform::text::UtcTime, std::string> to_core() const;
    // The signed count of nanoseconds since the epoch, or the reason it has none.
    std::expected<std::int64_t, std::string> nanos_since_epoch() const;

    friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

// RFC 3339 text in UTC with the letter Z and a 3, 6 or 9 digit fraction only when needed; an instant inside
// a leap second is written with the seconds 60.
std::string format_rfc3339(const UtcTime& time);

}  // namespace bindings::python::models
