#pragma once
// Current-time stamps in the units exchanges ask for and date-times from exchange millisecond timestamps. All
// times are UTC, read from the system's wall clock on every call. (The delivery-date text of option instruments,
// which differs by exchange, is zq_core/domain/delivery_date.h.)

#include <cstdint>
#include <expected>
#include <string>

#include "platform/text/datetime.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::utils {

using DateTime = platform::text::UtcTime;

// Whole seconds since 1970-01-01T00:00:00Z. A clock before the epoch logs an error and gives 0, a stamp every
// exchange refuses, rather than a wrapped-around time.
std::uint64_t now_secs();
// Whole milliseconds since the epoch (same rule for a clock before the epoch).
std::uint64_t now_millis();
// Nanoseconds since the epoch; negative for a clock before the epoch.
std::int64_t now_nanos();
// The wall clock's time now, at the precision of DateTime.
DateTime now_utc();
// The time of now_millis as RFC 3339 with exactly three fraction digits and "Z": 2024-03-29T10:20:30.045Z.
std::string now_rfc3339_millis();

// The UTC instant `millis` milliseconds after the epoch (before it when negative). Fails for counts outside the
// range of DateTime (years 1677 to 2262).
std::expected<DateTime, domain::GeneralError> datetime_from_millis(std::int64_t millis);

}  // namespace zq_core::utils
