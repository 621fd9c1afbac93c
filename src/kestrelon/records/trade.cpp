/*
 * Writes times to JSON as strings of whole Unix milliseconds, and an absent time as null.
 */
#include "kestrelon/records/trade.h"

#include <chrono>
#include <string>

namespace kestrelon::records {

std::int64_t unix_millis(platform::text::UtcTime time) {
    // Floor rounds towards the past, even before 1970: half a millisecond before the epoch gives
    // -1, not 0.
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

void MillisText::write(platform::json::Output& out, const platform::text::UtcTime& time) {
    out.string(std::to_string(unix_millis(time)));
}

void MillisText::write(platform::json::Output& out, const std::optional<platform::text::UtcTime>& time) {
    if (time) {
        write(out, *time);
    } else {
        out.null();
    }
}

}  // namespace kestrelon::records
