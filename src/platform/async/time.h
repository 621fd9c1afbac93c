#pragma once

// Time: sleeping, timeouts and interval timers. Every duration is a parameter, so tests run in
// milliseconds. Cancelling the awaiting coroutine cancels the timer wait at once.
//
//     co_await sleep(250ms);
//     auto reply = co_await timeout(10s, rx.recv());   // std::expected<R, Elapsed>, "deadline has elapsed"
//     Interval heartbeat(co_await this_coro::executor, 3600s);
//     for (;;) { co_await heartbeat.tick(); log_alive(); }   // first tick at once

#include <chrono>
#include <expected>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/steady_timer.hpp>

#include "platform/async/errors.h"
#include "platform/async/executor.h"
#include "platform/async/race.h"

namespace platform::async {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;

// Suspends the coroutine for `duration`.
Awaitable<void> sleep(Duration duration);
// Suspends the coroutine until `deadline`.
Awaitable<void> sleep_until(Clock::time_point deadline);

// Runs `operation` for at most `limit`. When the limit passes first, the operation is cancelled and the
// result is Elapsed. The operation is started first, so one that is ready at once always completes.
template <class T>
Awaitable<std::expected<T, Elapsed>> timeout(Duration limit, Awaitable<T> operation) {
    auto outcome = co_await race(RaceStart::InOrder, std::move(operation), sleep(limit));
    if (outcome.index() == 1) co_return std::unexpected(Elapsed{});
    if constexpr (std::is_void_v<T>) {
        co_return std::expected<void, Elapsed>{};
    } else {
        co_return std::move(std::get<0>(outcome));
    }
}

// What an interval does with ticks it could not deliver on time (its owner was busy).
enum class MissedTickBehavior {
    Burst,  // deliver every missed tick at once, back to back, then keep the original schedule
    Delay,  // deliver one tick now and schedule the next a full period after it
    Skip,   // deliver one tick now and continue at the next point of the original schedule
};

// Periodic ticks, the first one due immediately (or at `start`). Used by one coroutine at a time.
class Interval {
public:
    Interval(Executor ex, Duration period, MissedTickBehavior missed = MissedTickBehavior::Burst);
    Interval(Executor ex, Clock::time_point start, Duration period,
             MissedTickBehavior missed = MissedTickBehavior::Burst);

    // Waits for the next tick and returns the instant it was scheduled for.
    Awaitable<Clock::time_point> tick();
    // Restarts the schedule: the next tick is due one period from now.
    void reset();

    [[nodiscard]] Duration period() const { return period_; }

private:
    asio::steady_timer timer_;
    Clock::time_point next_;
    Duration period_;
    MissedTickBehavior missed_;
};

}  // namespace platform::async
