/*
 * Sleeps and periodic ticks wait on steady timers; an interval keeps the instant its next tick is
 * due and moves it on at each delivery.
 */
#include "platform/async/time.h"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/detail/wait_queue.h"

namespace platform::async {

Awaitable<void> sleep(Duration duration) { co_await sleep_until(Clock::now() + duration); }

Awaitable<void> sleep_until(Clock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    co_await timer.async_wait(asio::use_awaitable);
}

Interval::Interval(Executor ex, Duration period, MissedTickBehavior missed)
    : Interval(std::move(ex), Clock::now(), period, missed) {}

// A zero or negative period becomes one clock unit, which keeps the division in `tick()` defined.
Interval::Interval(Executor ex, Clock::time_point start, Duration period, MissedTickBehavior missed)
    : timer_(std::move(ex)), next_(start), period_(period > Duration::zero() ? period : Duration(1)), missed_(missed) {}

Awaitable<Clock::time_point> Interval::tick() {
    // An overdue tick never reaches the timer wait, so cancellation is checked here.
    co_await detail::throw_if_cancelled();
    if (Clock::now() < next_) {
        timer_.expires_at(next_);
        co_await timer_.async_wait(asio::use_awaitable);
    }
    const auto scheduled = next_;
    const auto now = Clock::now();
    switch (missed_) {
        case MissedTickBehavior::Burst: next_ = scheduled + period_; break;
        case MissedTickBehavior::Delay: next_ = now + period_; break;
        case MissedTickBehavior::Skip:
            next_ = scheduled + period_;
            // Scheduled at 0 with period 10 and now 35, 10 moves on by (25 / 10 + 1) * 10 to 40; a
            // point equal to now is passed over too.
            if (next_ <= now) next_ += ((now - next_) / period_ + 1) * period_;
            break;
    }
    co_return scheduled;
}

void Interval::reset() { next_ = Clock::now() + period_; }

}  // namespace platform::async
