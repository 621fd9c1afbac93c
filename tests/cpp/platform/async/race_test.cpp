#include "platform/async/race.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/broadcast.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"

namespace platform::async {
namespace race_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class RaceTest : public AsyncTest {};

TEST_F(RaceTest, FirstToCompleteWinsAndTheLosersLaterStepNeverRuns) {
    std::atomic<bool> loser_went_on{false};
    auto slow = [&]() -> Awaitable<int> {
        co_await sleep(30ms);
        loser_went_on = true;  // must never run: the branch is cancelled at its sleep
        co_return 1;
    };
    auto fast = []() -> Awaitable<std::string> {
        co_await sleep(1ms);
        co_return "fast";
    };
    auto outcome = run(race(RaceStart::Random, slow(), fast()));
    ASSERT_EQ(outcome.index(), 1u);
    EXPECT_EQ(std::get<1>(outcome), "fast");
    run(sleep(60ms));
    EXPECT_FALSE(loser_went_on);
}

TEST_F(RaceTest, InOrderStartLetsTheFirstReadyBranchWinAndTheLoserTakesNothing) {
    // Both branches are ready at once: the signal fired and an item is queued. The first written wins,
    // and the queue still holds its item afterwards.
    auto [stop, token] = stop_signal();
    auto [tx, rx] = unbounded_queue<int>();
    auto [btx, brx] = broadcast<int>(4);
    stop.fire();
    ASSERT_TRUE(tx.send(7));
    ASSERT_TRUE(btx.send(8));
    for (int i = 0; i < 20; ++i) {
        auto outcome = run(race(RaceStart::InOrder, token.wait(), rx.recv(), brx.recv()));
        EXPECT_EQ(outcome.index(), 0u);
    }
    EXPECT_EQ(rx.try_recv(), 7);
    EXPECT_EQ(brx.try_recv(), 8);
}

TEST_F(RaceTest, RandomStartSpreadsTiesAndNeverLosesAnItem) {
    auto [tx, rx] = unbounded_queue<int>();
    auto [stop, token] = stop_signal();
    stop.fire();
    constexpr int rounds = 200;
    for (int i = 0; i < rounds; ++i) ASSERT_TRUE(tx.send(i));
    int queue_wins = 0;
    for (int i = 0; i < rounds; ++i) {
        auto outcome = run(race(RaceStart::Random, rx.recv(), token.wait()));
        if (outcome.index() == 0) {
            EXPECT_EQ(*std::get<0>(outcome), queue_wins);  // items are taken in order, none skipped
            ++queue_wins;
        }
    }
    EXPECT_GT(queue_wins, 0);
    EXPECT_LT(queue_wins, rounds);
    EXPECT_EQ(static_cast<int>(rx.len()), rounds - queue_wins);  // every loss left its item queued
}

TEST_F(RaceTest, WinnerExceptionPropagates) {
    auto failing = []() -> Awaitable<void> {
        throw std::runtime_error("boom");
        co_return;
    };
    EXPECT_THROW(run(race(RaceStart::InOrder, failing(), sleep(10s))), std::runtime_error);
}

TEST_F(RaceTest, CancellingTheRaceCancelsEveryBranch) {
    auto [tx, rx] = oneshot<int>();
    auto task = spawn_owned(
        executor(),
        [](OneshotSender<int> tx) -> Awaitable<void> {
            co_await race(RaceStart::Random, sleep(10s), sleep(20s));
            tx.send(1);  // never reached
        }(std::move(tx)),
        "race");
    run(sleep(5ms));
    task.abort();
    auto result = run(rx.recv());  // the task ended and dropped its sender without sending
    EXPECT_FALSE(result);
}

TEST_F(RaceTest, TimeoutElapsesOrPassesTheValueThrough) {
    auto [tx, rx] = unbounded_queue<int>();
    auto elapsed = run(timeout(5ms, rx.recv()));
    ASSERT_FALSE(elapsed);
    EXPECT_EQ(elapsed.error().display(), "deadline has elapsed");
    ASSERT_TRUE(tx.send(3));
    auto value = run(timeout(10s, rx.recv()));
    ASSERT_TRUE(value);
    EXPECT_EQ(**value, 3);
    // A timed-out receive took nothing: an item sent after it is still there.
    ASSERT_TRUE(tx.send(4));
    EXPECT_EQ(rx.try_recv(), 4);
    auto done = run(timeout(10s, sleep(1ms)));
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace race_test
}  // namespace platform::async
