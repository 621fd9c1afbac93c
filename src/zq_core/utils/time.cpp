/*
 * Reads the system clock in several units and turns millisecond timestamps into date-times. The
 * unsigned stamps share one helper that replaces a negative count with 0, while the nanosecond and
 * date-time readings keep the sign.
 */
#include "zq_core/utils/time.h"

#include <chrono>
#include <limits>

#include <fmt/core.h>

#include "platform/log/log.h"

namespace zq_core::utils {

namespace {

constexpr std::string_view time_log_target = "zq_core::utils::time";

using std::chrono::system_clock;

// Time since the epoch in `Unit`, truncated toward zero; 0 (with an error event) before the epoch.
template <class Unit>
std::uint64_t unsigned_since_epoch() {
    const auto count = std::chrono::duration_cast<Unit>(system_clock::now().time_since_epoch()).count();
    if (count < 0) {
        KN_LOG_ERROR(time_log_target, "System clock reads before the Unix epoch");
        return 0;
    }
    return static_cast<std::uint64_t>(count);
}

}  // namespace

std::uint64_t now_secs() { return unsigned_since_epoch<std::chrono::seconds>(); }

std::uint64_t now_millis() { return unsigned_since_epoch<std::chrono::milliseconds>(); }

std::int64_t now_nanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
}

DateTime now_utc() { return std::chrono::time_point_cast<DateTime::duration>(system_clock::now()); }

std::string now_rfc3339_millis() {
    const std::uint64_t millis = now_millis();
    // Built on now_millis, so a clock reading before the epoch is formatted as
    // 1970-01-01T00:00:00.000Z.
    const std::chrono::sys_time<std::chrono::milliseconds> time{
        std::chrono::milliseconds(static_cast<std::int64_t>(millis))};
    return platform::text::format_rfc3339(time, platform::text::FractionDigits::Millis);
}

std::expected<DateTime, domain::GeneralError> datetime_from_millis(std::int64_t millis) {
    constexpr std::int64_t per_milli = 1'000'000;
    // Checked before multiplying, because signed overflow is undefined. Division truncates toward
    // zero, so both limits are whole milliseconds that still fit: 9223372036854 passes and
    // 9223372036855 is refused, and likewise on the negative side.
    if (millis > std::numeric_limits<std::int64_t>::max() / per_milli ||
        millis < std::numeric_limits<std::int64_t>::min() / per_milli) {
        return std::unexpected(domain::GeneralError(fmt::format("Timestamp out of range: {}", millis)));
    }
    return DateTime(std::chrono::nanoseconds(millis * per_milli));
}

}  // namespace zq_core::utils
