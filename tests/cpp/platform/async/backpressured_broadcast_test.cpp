/*
 * Drives a broadcast channel in which every active receiver gets each value and a sender waits
 * while the channel is full or nobody is active. Each test makes a sender and an inactive
 * receiver, then activates receivers from the latter as it needs them. Calls that should finish
 * are run to their end from the test thread, while sends that should wait are started on the pool
 * and watched through a future. A future still pending after 50 ms counts as waiting, and one that
 * should complete gets up to 10 s. Where readers take everything until the close, the last sender
 * has to go before their results can be collected.
 */
#include "platform/async/backpressured_broadcast.h"

#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/race.h"
#include "platform/async/time.h"

namespace platform::async {
namespace backpressured_broadcast_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class BackpressuredBroadcastTest : public AsyncTest {
protected:
    // Starts a send on the pool; the future completes when the channel has taken the value (or refused it).
    std::future<bool> start_send(BackpressuredSender<int>& tx, int value) {
        // The sender and the value are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while the lambda's captures would be gone at the end of this
        // statement, with the send still waiting.
        return spawn_future(executor(), [](BackpressuredSender<int> tx, int value) -> Awaitable<bool> {
            co_return (co_await tx.send(value)).has_value();
        }(tx, value));
    }

    // Receivers on the pool, each taking everything until the channel closes.
    std::vector<std::future<std::vector<int>>> start_readers(InactiveReceiver<int>& idle, int count) {
        std::vector<std::future<std::vector<int>>> readers;
        for (int r = 0; r < count; ++r) {
            // The receiver is activated here on the test thread, before its coroutine runs. All
            // readers are therefore active when this function returns, and none misses a value
            // sent afterwards.
            readers.push_back(
                spawn_future(executor(), [](BackpressuredReceiver<int> rx) -> Awaitable<std::vector<int>> {
                    std::vector<int> got;
                    while (auto value = co_await rx.recv()) got.push_back(*value);
                    co_return got;
                }(idle.activate())));
        }
        return readers;
    }

    // Every reader got 0..count-1, in order.
    static void expect_all_in_order(std::vector<std::future<std::vector<int>>>& readers, int count) {
        for (auto& reader : readers) {
            // The wait is bounded so that a reader whose channel never closes fails the test
            // instead of hanging it in get.
            ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            auto got = reader.get();
            // The size is checked first, as the loop below indexes up to count.
            ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) ASSERT_EQ(got[i], i);
        }
    }
};

TEST_F(BackpressuredBroadcastTest, EveryActiveReceiverGetsEveryValueInOrderAndLateOnesStartAtTheTail) {
    auto [tx, idle] = backpressured_broadcast<std::string>(8);
    auto first = idle.activate();
    auto second = idle.activate();
    ASSERT_TRUE(run(tx.send("a")));
    ASSERT_TRUE(run(tx.send("b")));
    EXPECT_EQ(tx.len(), 2u);
    // Activated after "a" and "b" went in, so only "c" is meant for it.
    auto late = idle.activate();
    ASSERT_TRUE(run(tx.send("c")));
    for (auto* rx : {&first, &second}) {
        EXPECT_EQ(run(rx->recv()), "a");
        EXPECT_EQ(run(rx->recv()), "b");
        EXPECT_EQ(run(rx->recv()), "c");
    }
    // The other two have taken all three values, yet "c" is still held for this receiver.
    EXPECT_EQ(late.len(), 1u);
    EXPECT_EQ(run(late.recv()), "c");
    EXPECT_EQ(tx.len(), 0u);  // taken by everyone it was sent to
}

TEST_F(BackpressuredBroadcastTest, SenderWaitsWhileNoReceiverIsActiveAndNothingIsLost) {
    auto [tx, idle] = backpressured_broadcast<int>(4);
    auto sent = start_send(tx, 7);
    EXPECT_EQ(sent.wait_for(50ms), std::future_status::timeout);  // only an inactive receiver
    auto rx = idle.activate();
    ASSERT_EQ(sent.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(run(rx.recv()), 7);
}

TEST_F(BackpressuredBroadcastTest, FullChannelHoldsTheSenderUntilTheSlowestReceiverTakes) {
    auto [tx, idle] = backpressured_broadcast<int>(2);
    auto fast = idle.activate();
    auto slow = idle.activate();
    ASSERT_TRUE(run(tx.send(1)));
    ASSERT_TRUE(run(tx.send(2)));
    // The fast receiver empties its side, which frees no room: a value leaves the channel only
    // when the slow one has taken it too.
    EXPECT_EQ(run(fast.recv()), 1);
    EXPECT_EQ(run(fast.recv()), 2);
    auto third = start_send(tx, 3);
    EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);  // the slow receiver holds both values
    EXPECT_EQ(tx.len(), 2u);
    EXPECT_EQ(run(slow.recv()), 1);
    // Taking 1 leaves one value held out of a capacity of 2, so the waiting 3 can go in.
    ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(run(slow.recv()), 2);
    EXPECT_EQ(run(slow.recv()), 3);
    EXPECT_EQ(run(fast.recv()), 3);
}

TEST_F(BackpressuredBroadcastTest, PushNeverWaitsGoesPastTheCapacityAndHoldsWaitingSendersUntilBelowIt) {
    auto [tx, idle] = backpressured_broadcast<int>(2);
    // A send would wait in this state; a push comes back at once and returns the value in its
    // error.
    auto refused = tx.push(0);  // no active receiver: nobody to take it
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().value, 0);
    auto rx = idle.activate();
    EXPECT_EQ(tx.receiver_count(), 1u);
    // Each push reports 1, the number of active receivers, even for the third and fourth value
    // beyond the capacity of 2.
    for (int value = 1; value <= 4; ++value) EXPECT_EQ(tx.push(value), 1u);
    EXPECT_EQ(tx.len(), 4u);
    auto waiting = start_send(tx, 5);
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(rx.try_recv(), 1);
    EXPECT_EQ(rx.try_recv(), 2);
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);  // two held: still at the capacity
    // This leaves only 4 in the channel, one below the capacity, and the waiting 5 follows it in
    // order.
    EXPECT_EQ(rx.try_recv(), 3);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(rx.try_recv(), 4);
    EXPECT_EQ(rx.try_recv(), 5);
    EXPECT_FALSE(rx.try_recv().has_value());
}

TEST_F(BackpressuredBroadcastTest, ADroppedReceiverReleasesWhatItHeld) {
    auto [tx, idle] = backpressured_broadcast<int>(1);
    auto keeps = idle.activate();
    // Held in an optional so that the test can destroy it midway, while the channel is in use.
    std::optional<BackpressuredReceiver<int>> leaves(idle.activate());
    ASSERT_TRUE(run(tx.send(1)));
    EXPECT_EQ(run(keeps.recv()), 1);
    auto blocked = start_send(tx, 2);
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
    // The value 1 was held for this receiver alone, since the other had taken it. Dropping the
    // receiver frees the only slot, and the blocked send goes through.
    leaves.reset();
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(run(keeps.recv()), 2);
}

TEST_F(BackpressuredBroadcastTest, ClosingFromEitherSide) {
    {  // no receiver of any kind: a send fails at once and a waiting one wakes with the value
        auto [tx, idle] = backpressured_broadcast<int>(1);
        auto waiting = start_send(tx, 1);
        EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
        { auto gone = std::move(idle); }
        // The inactive receiver was the last one of any kind, so its destruction at the end of the
        // block wakes the waiting send, which reports a refusal.
        ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
        EXPECT_FALSE(waiting.get());
        auto refused = run(tx.send(2));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().value, 2);
        EXPECT_EQ(platform::text::display(refused.error()), "sending into a closed channel");
    }
    {  // senders gone: held values first, then the close on every further receive
        auto [tx, idle] = backpressured_broadcast<int>(4);
        auto rx = idle.activate();
        ASSERT_TRUE(run(tx.send(1)));
        { auto gone = std::move(tx); }
        EXPECT_EQ(run(rx.recv()), 1);
        // Received twice to show that the close is lasting and not a single event.
        for (int i = 0; i < 2; ++i) {
            auto end = run(rx.recv());
            ASSERT_FALSE(end);
            EXPECT_EQ(platform::text::display(end.error()), "receiving from an empty and closed channel");
        }
    }
}

TEST_F(BackpressuredBroadcastTest, CancelledWaitsTakeAndSendNothing) {
    auto [tx, idle] = backpressured_broadcast<int>(1);
    auto rx = idle.activate();
    // The sleep wins because nothing has been sent. The abandoned receive must not swallow the 1
    // sent next, which the later receive checks.
    auto lost = run(race(RaceStart::InOrder, rx.recv(), sleep(20ms)));
    EXPECT_EQ(lost.index(), 1u);
    ASSERT_TRUE(run(tx.send(1)));
    auto blocked = run(race(RaceStart::InOrder, tx.send(2), sleep(20ms)));
    EXPECT_EQ(blocked.index(), 1u);
    // Still one: the cancelled send left no 2 behind.
    EXPECT_EQ(tx.len(), 1u);
    EXPECT_EQ(run(rx.recv()), 1);
    // Zero after the slot is free again shows that the cancelled send did not go in late either.
    EXPECT_EQ(tx.len(), 0u);
}

TEST_F(BackpressuredBroadcastTest, ManyValuesThroughASmallChannelArriveCompleteAndInOrderAtEveryReceiver) {
    constexpr int count = 5000;
    auto [tx, idle] = backpressured_broadcast<int>(3);
    auto readers = start_readers(idle, 3);
    // The sender is moved into the coroutine and goes away with it. That closes the channel and
    // ends the readers' loops; a sender kept in the test would leave them waiting.
    run([](BackpressuredSender<int> tx) -> Awaitable<void> {
        for (int i = 0; i < count; ++i) EXPECT_TRUE(co_await tx.send(i));
    }(std::move(tx)));
    expect_all_in_order(readers, count);
}

TEST_F(BackpressuredBroadcastTest, SendAllHandsOnBatchesLargerThanTheChannelInOrderAndStopsAtTheClose) {
    constexpr int count = 2000;
    auto [tx, idle] = backpressured_broadcast<int>(3);
    auto readers = start_readers(idle, 2);
    run([](BackpressuredSender<int> tx) -> Awaitable<void> {
        for (int first = 0; first < count; first += 50) {
            std::vector<int> batch;
            for (int i = first; i < first + 50; ++i) batch.push_back(i);
            // Each batch of 50 is far larger than the capacity of 3, so the call has to wait for
            // the readers many times. The batch lives in the coroutine's frame across those waits,
            // which keeps the span valid.
            EXPECT_EQ(co_await tx.send_all(std::span<int>(batch)), batch.size());
        }
    }(std::move(tx)));
    expect_all_in_order(readers, count);

    // No receiver of any kind left: nothing goes in, and the values stay with the caller.
    auto [closed, gone] = backpressured_broadcast<std::string>(4);
    { auto dropped = std::move(gone); }
    std::vector<std::string> values{"a", "b"};
    EXPECT_EQ(run(closed.send_all(std::span<std::string>(values))), 0u);
    // The strings still have their text, so a refused batch is not moved from and the caller may
    // use it again.
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace backpressured_broadcast_test
}  // namespace platform::async
