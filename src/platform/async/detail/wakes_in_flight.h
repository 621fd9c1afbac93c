#pragma once

// A wake-up posts a waiter's resumption to the waiter's own executor, often from a thread of no runtime (an HTTP
// transport, a caller's thread). That thread still holds copies of the executor for a moment after the post, and
// releasing them touches the executor's io_context (its outstanding-work count, a strand's mutex). The waiter may
// resume, finish and let its runtime stop in that moment, so a stopping runtime waits, after its threads have ended
// and before its io_context goes, until no wake-up is between its post and the release of its executor copies.
//
//     {
//         WakeInFlight wake;   // before the post
//         post(executor, ...);
//     }                        // after the last copy of the executor is gone
//
// The window is a few instructions long; the wait is bounded all the same.

#include <chrono>

namespace platform::async::detail {

class WakeInFlight {
public:
    WakeInFlight() noexcept;
    ~WakeInFlight();
    WakeInFlight(const WakeInFlight&) = delete;
    WakeInFlight& operator=(const WakeInFlight&) = delete;
};

// Whether every wake-up in flight ended within `limit`.
bool wait_for_wakes_in_flight(std::chrono::milliseconds limit);

}  // namespace platform::async::detail
