#pragma once

// Waits between reconnection attempts: the first wait, doubled after every failed attempt up to a cap, and back
// to the first after a success. The arithmetic saturates: no wait overflows, none is zero or negative.
//
//     Backoff backoff(1s, 60s);
//     for (;;) {
//         if (co_await attempt()) { backoff.reset(); break; }
//         co_await sleep(backoff.next_wait());   // 1s, 2s, 4s, ... 60s, 60s
//     }

#include <chrono>

namespace platform::async {

class Backoff {
public:
    using Duration = std::chrono::nanoseconds;

    // `first` below one millisecond is taken as one millisecond; a `cap` below `first` as `first`.
    Backoff(Duration first, Duration cap);

    // The wait to take now; the following one is twice as long, at most the cap.
    Duration next_wait();
    // The wait next_wait() would give, without moving on.
    Duration current() const { return current_; }
    // After a success: the next wait is the first one again.
    void reset() { current_ = first_; }

private:
    Duration first_;
    Duration cap_;
    Duration current_;
};

}  // namespace platform::async
