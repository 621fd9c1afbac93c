/*
 * Turns a reset time into a wait by subtracting the answer's own time, or `now` when it has none.
 * Times are range-checked before conversion, so one too large gives no wait instead of an
 * overflow.
 */
#include "zq_core/client/rest/limit_reset.h"

#include <chrono>
#include <limits>

namespace zq_core::client::rest {

namespace {

// The instant `millis` names, where the clock type holds it.
std::optional<platform::text::UtcTime> instant_of(std::uint64_t millis) {
    // The largest millisecond count whose nanoseconds fit a signed 64-bit integer.
    constexpr std::uint64_t latest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1'000'000);
    if (millis > latest) return std::nullopt;
    return platform::text::UtcTime{std::chrono::milliseconds(static_cast<std::int64_t>(millis))};
}

}  // namespace

std::optional<domain::ExchangeErrorType::RetryAfter> limit_reset_wait(std::optional<std::uint64_t> reset_ms,
                                                                      std::optional<std::uint64_t> answered_ms,
                                                                      platform::text::UtcTime now) {
    if (!reset_ms) return std::nullopt;
    const auto reset = instant_of(*reset_ms);
    if (!reset) return std::nullopt;
    platform::text::UtcTime from = now;
    if (answered_ms) {
        const auto answered = instant_of(*answered_ms);
        // An answer time out of range does not fall back to `now`, which would mix two clocks.
        if (!answered) return std::nullopt;
        from = *answered;
    }
    // A reset at 5000 answered at 3000 waits two seconds; one at 3000 or earlier waits zero, never
    // a negative time.
    if (!(*reset > from)) return std::chrono::nanoseconds::zero();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(*reset - from);
}

}  // namespace zq_core::client::rest
