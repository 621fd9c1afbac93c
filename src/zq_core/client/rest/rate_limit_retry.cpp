/*
 * Words a retry's wait by comparing the pause with the wait the exchange named: where they differ,
 * retry_wait has clamped the named one.
 */
#include "zq_core/client/rest/rate_limit_retry.h"

#include "platform/text/duration.h"

namespace zq_core::client::rest {

std::string wait_text(const RateLimitWait& wait) {
    using platform::text::duration_debug;
    std::string out = duration_debug(wait.pause);
    if (!wait.rate_limited) return out;
    if (!wait.named) {
        // The retry's own wait reaches this by doubling: from 1s, the seventh wait would be 64s
        // and is clamped to 60s.
        if (wait.pause >= kLongestRateLimitWait) out += ", the longest wait";
        return out + " (the exchange named no reset)";
    }
    const std::chrono::nanoseconds named = *wait.named;
    if (named == wait.pause) return out + ", at the limit's reset the exchange named";
    if (named <= std::chrono::nanoseconds::zero())
        return out + ", the shortest wait (the reset the exchange named had passed)";
    return out + (named < wait.pause ? ", the shortest wait" : ", the longest wait") + " (the exchange named a reset " +
           duration_debug(named) + " away)";
}

}  // namespace zq_core::client::rest
