#include "platform/async/time.h"

#include <vector>

#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "async_test_support.h"

namespace platform::async {
namespace time_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class IntervalTest : public AsyncTest {};

struct Ticks {
    std::vector<Duration> scheduled;  // tick instants relative to the start
    Duration resumed{};               // when the pause ended (at least 3.5 periods; later on a busy machine)
    Duration burst_wait{};            // how long the ticks after the pause took together
};

// One tick, a pause of 3.5 periods without ticking, then four more ticks.
Awaitable<Ticks> pause_and_tick(MissedTickBehavior missed, Duration period) {
    const auto start = Clock::now();
    Interval interval(co_await asio::this_coro::executor, start, period, missed);
    Ticks ticks;
    ticks.scheduled.push_back(co_await interval.tick() - start);
    co_await sleep(period * 7 / 2);
    const auto before = Clock::now();
    ticks.resumed = before - start;
    for (int i = 0; i < 3; ++i) ticks.scheduled.push_back(co_await interval.tick() - start);
    ticks.burst_wait = Clock::now() - before;
    ticks.scheduled.push_back(co_await interval.tick() - start);
    co_return ticks;
}

TEST_F(IntervalTest, FirstTickIsImmediateAndMissedTicksFireBackToBack) {
    constexpr Duration period = 40ms;
    auto ticks = run(pause_and_tick(MissedTickBehavior::Burst, period));
    EXPECT_EQ(ticks.scheduled, (std::vector<Duration>{0ms, 40ms, 80ms, 120ms, 160ms}));
    EXPECT_LT(ticks.burst_wait, period);  // the three missed ticks came without waiting
}

TEST_F(IntervalTest, SkipAndDelayDeliverOneLateTickThenReschedule) {
    constexpr Duration period = 40ms;
    auto skip = run(pause_and_tick(MissedTickBehavior::Skip, period));
    EXPECT_EQ(skip.scheduled[1], 40ms);  // the late tick
    // Then back on the original grid, at its first instant after the pause (160ms on an idle machine).
    EXPECT_EQ(skip.scheduled[2] % period, Duration::zero());
    EXPECT_GT(skip.scheduled[2], skip.resumed);
    EXPECT_EQ(skip.scheduled[3], skip.scheduled[2] + period);

    auto delay = run(pause_and_tick(MissedTickBehavior::Delay, period));
    EXPECT_GE(delay.scheduled[1], 40ms);
    EXPECT_GE(delay.scheduled[2], 140ms + period);  // a full period after the late tick
}

TEST_F(IntervalTest, CancellationReachesAPendingTimer) {
    auto task = spawn_owned(executor(), sleep(10s), "long sleep");
    run(sleep(5ms));
    const auto before = Clock::now();
    task.abort();
    run(task.join());
    EXPECT_TRUE(task.is_finished());
    EXPECT_LT(Clock::now() - before, 5s);
}

}  // namespace
}  // namespace time_test
}  // namespace platform::async
