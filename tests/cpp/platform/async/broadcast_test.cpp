/*
 * Checks a channel in which each receiver gets its own copy of the stream and reads at its own
 * position. The tests move those positions and handles around: a receiver falls behind a full
 * channel, one joins late, the last sender or the last receiver goes. A handle is dropped by
 * moving it into a local whose scope ends at once. Most cases stay on the test thread, using run()
 * where a coroutine has to finish; the closing and pool tests add a second thread.
 */
#include "platform/async/broadcast.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/time.h"

namespace platform::async {
namespace broadcast_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class BroadcastTest : public AsyncTest {};

TEST_F(BroadcastTest, EveryReceiverGetsEveryValueInOrder) {
    auto [tx, first] = broadcast<int>(8);
    auto second = tx.subscribe();
    EXPECT_EQ(tx.send(1), 2u);  // the number of receivers reached
    EXPECT_EQ(tx.send(2), 2u);
    // The first receiver is drained before the second starts, so a value read by one must still be
    // there for the other.
    for (auto* rx : {&first, &second}) {
        EXPECT_EQ(run(rx->recv()), 1);
        EXPECT_EQ(run(rx->recv()), 2);
    }
}

TEST_F(BroadcastTest, LaggingReceiverIsToldHowManyItMissedAndGoesOnFromTheOldestKept) {
    auto [tx, rx] = broadcast<int>(3);
    // Sending never waits for room: the channel keeps the newest three values, so of 0 to 4 the
    // values 0 and 1 are overwritten and the receiver has missed two.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(i));

    auto lag = run(rx.recv());
    ASSERT_FALSE(lag);
    EXPECT_EQ(lag.error(), RecvError::lagged(2));
    EXPECT_EQ(lag.error().display(), "channel lagged by 2");
    EXPECT_EQ(lag.error().debug(), "Lagged(2)");
    EXPECT_EQ(fmt::format("{}", platform::text::display(lag.error())), "channel lagged by 2");

    // The lag report used up no value, so reading resumes at 2, the oldest kept. After 4 the
    // channel is empty, not closed, because tx is still alive.
    EXPECT_EQ(run(rx.recv()), 2);
    EXPECT_EQ(run(rx.recv()), 3);
    EXPECT_EQ(run(rx.recv()), 4);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::empty());
}

TEST_F(BroadcastTest, ReceiverKeepingUpNeverLagsOnAFullChannel) {
    auto [tx, rx] = broadcast<int>(2);
    // Ten values pass through two slots, but each is read before the next is sent. The receiver is
    // at most one behind, so overwriting old slots costs it nothing.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(tx.send(i));
        ASSERT_EQ(rx.try_recv(), i);
    }
}

TEST_F(BroadcastTest, ClosedOnlyAfterTheLastSenderAndAfterHeldValues) {
    auto [tx, rx] = broadcast<std::string>(4);
    // Moving tx away below ends one sender only; this copy keeps the channel open until the
    // dropper thread lets it go.
    auto copy = tx;
    ASSERT_TRUE(tx.send("kept"));
    { auto gone = std::move(tx); }
    EXPECT_EQ(rx.try_recv(), "kept");
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::empty());  // one sender is still there

    // A waiting receiver wakes when the last sender goes, from another thread.
    std::thread dropper([c = std::move(copy)]() mutable {
        // The pause makes it likely that recv() is already waiting. If it is not, the expected
        // result is the same.
        std::this_thread::sleep_for(20ms);
        // The lambda must be mutable: a const capture could not be moved from, and this line would
        // copy the sender instead.
        auto last = std::move(c);
    });
    auto closed = run(rx.recv());
    dropper.join();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), RecvError::closed());
    EXPECT_EQ(closed.error().display(), "channel closed");
    EXPECT_EQ(closed.error().debug(), "Closed");
    EXPECT_EQ(run(rx.recv()).error(), RecvError::closed());  // and stays closed
}

TEST_F(BroadcastTest, SendFailsOnlyWithoutReceiversAndHandsTheValueBack) {
    auto [tx, rx] = broadcast<std::string>(4);
    { auto gone = std::move(rx); }
    auto failed = tx.send("unsent");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().value, "unsent");
    EXPECT_EQ(failed.error().display(), "channel closed");

    auto late = tx.subscribe();  // a receiver again: sending works again
    EXPECT_EQ(tx.send("sent"), 1u);
    // The refused value was not kept for later receivers: "sent" is the first thing this one
    // reads.
    EXPECT_EQ(late.try_recv(), "sent");
}

TEST_F(BroadcastTest, NewReceiversStartAtTheCurrentEnd) {
    auto [tx, rx] = broadcast<int>(8);
    ASSERT_TRUE(tx.send(1));
    auto subscribed = tx.subscribe();
    // rx has not read 1 yet, but the new receiver does not inherit that place and sees only what
    // is sent from here on.
    auto resubscribed = rx.resubscribe();
    ASSERT_TRUE(tx.send(2));
    EXPECT_EQ(subscribed.try_recv(), 2);
    EXPECT_EQ(resubscribed.try_recv(), 2);
    EXPECT_EQ(rx.try_recv(), 1);  // the original keeps its place
}

TEST_F(BroadcastTest, ASubscriptionHoldsNothingAndMakesReceiversAtTheCurrentEnd) {
    auto [tx, rx] = broadcast<std::shared_ptr<int>>(8);
    const BroadcastSubscription<std::shared_ptr<int>> subscription = rx.subscription();
    auto first = std::make_shared<int>(1);
    EXPECT_EQ(tx.send(first), 1u);  // the subscription is no receiver
    EXPECT_EQ(*rx.try_recv().value(), 1);
    // The pointer returned by try_recv() died with the statement above, so a count of 1 means that
    // `first` is the sole owner.
    EXPECT_EQ(first.use_count(), 1);  // taken by the only receiver: the channel holds it no more

    auto later = subscription.subscribe();
    // Reaches two receivers, the original rx and the one just made from the subscription.
    EXPECT_EQ(tx.send(std::make_shared<int>(2)), 2u);
    EXPECT_EQ(*later.try_recv().value(), 2);
    { auto gone = std::move(rx), also_gone = std::move(later); }
    EXPECT_FALSE(tx.send(std::make_shared<int>(3)));  // nobody listens, the subscription notwithstanding
    auto again = subscription.subscribe();
    EXPECT_EQ(tx.send(std::make_shared<int>(4)), 1u);
    EXPECT_EQ(*again.try_recv().value(), 4);
}

TEST_F(BroadcastTest, ThreadSendingToCoroutinesOnThePool) {
    constexpr int count = 20000;
    // With room for all the values, a consumer that is scheduled late cannot lag, so closed is the
    // one error the loop below should meet.
    auto [tx, rx] = broadcast<int>(count);
    auto other = tx.subscribe();
    // The receiver is a by-value parameter so that it lives in the coroutine's frame for as long
    // as the coroutine runs.
    auto consume = [](BroadcastReceiver<int> receiver) -> Awaitable<std::vector<int>> {
        std::vector<int> seen;
        for (;;) {
            auto value = co_await receiver.recv();
            if (!value) {
                EXPECT_EQ(value.error(), RecvError::closed());
                co_return seen;
            }
            seen.push_back(*value);
        }
    };
    auto a = spawn_future(executor(), consume(std::move(rx)));
    auto b = spawn_future(executor(), consume(std::move(other)));
    // The closure owns the only sender. It goes when the thread ends, which closes the channel and
    // lets both consumers leave their loops.
    std::thread producer([tx = std::move(tx)] {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(tx.send(i));
    });
    producer.join();
    for (auto* future : {&a, &b}) {
        // A bounded wait turns a missed wake-up into a failure, where get() alone would hang.
        ASSERT_EQ(future->wait_for(10s), std::future_status::ready);
        auto seen = future->get();
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) ASSERT_EQ(seen[i], i);
    }
}

TEST(BroadcastErrors, TryRecvTexts) {
    struct Case {
        TryRecvError error;
        const char* display;
        const char* debug;
    };
    for (const auto& c : {Case{TryRecvError::empty(), "channel empty", "Empty"},
                          Case{TryRecvError::closed(), "channel closed", "Closed"},
                          Case{TryRecvError::lagged(7), "channel lagged by 7", "Lagged(7)"}}) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.debug(), c.debug);
    }
}

}  // namespace
}  // namespace broadcast_test
}  // namespace platform::async
