/*
 * Hands out the current wait and prepares the next one, doubled up to the cap.
 */
#include "platform/async/backoff.h"

#include <algorithm>

namespace platform::async {

Backoff::Backoff(Duration first, Duration cap)
    : first_(std::max<Duration>(first, std::chrono::milliseconds(1))), cap_(std::max(cap, first_)), current_(first_) {}

Backoff::Duration Backoff::next_wait() {
    const Duration wait = current_;
    // Comparing with half the cap keeps the doubling from overflowing: cap 60s, current 32s, so
    // 60s follows.
    current_ = current_ > cap_ / 2 ? cap_ : current_ * 2;
    return wait;
}

}  // namespace platform::async
