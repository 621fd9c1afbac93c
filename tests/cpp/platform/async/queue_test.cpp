/*
 * Checks the queue with many senders and one receiver, in its bounded and unbounded forms. Copies
 * of the sender share one queue, which closes for the receiver once the last copy is gone and the
 * queued items are taken. In the other direction, a receiver that closes or goes makes sends fail.
 * Sends that must wait are spawned on the executor, leaving the test thread free to make room or
 * drop the receiver.
 */
#include "platform/async/queue.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/time.h"

namespace platform::async {
namespace queue_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class QueueTest : public AsyncTest {};

TEST_F(QueueTest, ItemsComeOutInSendOrderThenClosedAfterTheLastSender) {
    auto [tx, rx] = unbounded_queue<int>();
    auto second = tx;
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(second.send(2));
    ASSERT_TRUE(tx.send(3));
    { auto gone = std::move(tx); }
    EXPECT_EQ(run(rx.recv()), 1);
    { auto gone = std::move(second); }  // the last sender: queued items still come first
    EXPECT_EQ(run(rx.recv()), 2);
    EXPECT_EQ(run(rx.recv()), 3);
    auto closed = run(rx.recv());
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().display(), "receiving on a closed channel");
    EXPECT_FALSE(run(rx.recv()));
}

TEST_F(QueueTest, WaitingReceiverWakesWhenTheLastSenderGoesOnAnotherThread) {
    auto [tx, rx] = bounded_queue<int>(4);
    std::thread dropper([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(10ms);
        auto gone = std::move(tx);
    });
    EXPECT_FALSE(run(rx.recv()));
    dropper.join();
}

TEST_F(QueueTest, BoundedSenderWaitsForRoom) {
    auto [tx, rx] = bounded_queue<int>(1);
    ASSERT_TRUE(tx.try_send(1));
    auto full = tx.try_send(2);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().display(), "no available capacity");
    // The refused item travels back inside the error, so the caller can try it again.
    EXPECT_EQ(full.error().value, 2);

    auto blocked = spawn_future(executor(), tx.send(2));
    EXPECT_EQ(blocked.wait_for(30ms), std::future_status::timeout);  // still waiting for room
    // Taking 1 frees the only slot, which lets the waiting send put 2 in the queue.
    EXPECT_EQ(run(rx.recv()), 1);
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(blocked.get());
    EXPECT_EQ(run(rx.recv()), 2);
}

TEST_F(QueueTest, GoneReceiverWakesBlockedAndWatchingSenders) {
    auto [tx, rx] = bounded_queue<std::string>(1);
    ASSERT_TRUE(tx.try_send("queued"));
    auto blocked = spawn_future(executor(), tx.send("waiting"));
    auto watcher = spawn_future(executor(), tx.closed());
    // "queued" is never read, so no room appears: only the receiver's going can end this send.
    EXPECT_EQ(blocked.wait_for(20ms), std::future_status::timeout);
    { auto gone = std::move(rx); }
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    auto failed = blocked.get();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().value, "waiting");
    EXPECT_EQ(failed.error().display(), "channel closed");
    EXPECT_EQ(watcher.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(tx.is_closed());
    EXPECT_EQ(tx.try_send("x").error().display(), "channel closed");
}

TEST_F(QueueTest, UnboundedSendAfterReceiverGoneGivesTheItemBack) {
    auto [tx, rx] = unbounded_queue<std::string>();
    { auto gone = std::move(rx); }
    auto failed = tx.send("item");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().value, "item");
    EXPECT_EQ(failed.error().display(), "sending on a closed channel");
}

TEST_F(QueueTest, CloseRefusesNewItemsButKeepsQueuedOnes) {
    auto [tx, rx] = unbounded_queue<int>();
    ASSERT_TRUE(tx.send(1));
    rx.close();
    EXPECT_FALSE(tx.send(2));
    EXPECT_EQ(rx.try_recv(), 1);
    // Disconnected although tx is still alive: after close(), an empty queue can receive nothing
    // more.
    EXPECT_EQ(rx.try_recv().error().kind, QueueTryRecvError::Kind::Disconnected);
}

TEST_F(QueueTest, ManyProducerThreadsKeepEachOnesOrder) {
    constexpr int per_thread = 5000;
    auto [tx, rx] = bounded_queue<std::pair<int, int>>(64);
    auto consumer = spawn_future(executor(), [](QueueReceiver<std::pair<int, int>> rx) -> Awaitable<std::vector<int>> {
        // Holds the last number seen from each producer. Starting at -1 makes 0 the first one
        // expected, as 0 == -1 + 1; items of different producers may interleave freely.
        std::vector<int> last(3, -1);
        int total = 0;
        while (auto item = co_await rx.recv()) {
            EXPECT_EQ(item->second, last[item->first] + 1);
            last[item->first] = item->second;
            ++total;
        }
        // The braces make a vector with the one element `total`, which front() reads below.
        co_return std::vector<int>{total};
    }(std::move(rx)));
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p) {
        // Each thread gets a sender copy of its own, which goes when the thread ends.
        producers.emplace_back([p, tx = tx]() mutable {
            for (int i = 0; i < per_thread; ++i) {
                // A thread outside the pool retries instead of waiting.
                while (!tx.try_send({p, i})) std::this_thread::yield();
            }
        });
    }
    { auto gone = std::move(tx); }
    for (auto& t : producers) t.join();
    // The consumer's loop ends only when every sender is gone, so the original had to be dropped
    // above as well as the three copies. One left alive would make this wait time out.
    ASSERT_EQ(consumer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(consumer.get().front(), 3 * per_thread);
}

}  // namespace
}  // namespace queue_test
}  // namespace platform::async
