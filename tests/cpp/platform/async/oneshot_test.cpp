/*
 * Checks a channel that carries at most one value, through each way it can end: the value arrives,
 * the sender goes, or the receiver goes. Threads and a spawned coroutine let one side act while
 * the other may be waiting.
 */
#include "platform/async/oneshot.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "async_test_support.h"

namespace platform::async {
namespace oneshot_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class OneshotTest : public AsyncTest {};

TEST_F(OneshotTest, ValueSentFromAnotherThreadReachesTheWaitingReceiver) {
    auto [tx, rx] = oneshot<std::string>();
    std::thread sender([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(tx.send("reply"));
    });
    EXPECT_EQ(run(rx.recv()), "reply");
    sender.join();
    EXPECT_FALSE(run(rx.recv()));  // the value is taken once
}

TEST_F(OneshotTest, DroppedSenderCompletesTheReceiverWithClosed) {
    auto [tx, rx] = oneshot<int>();
    std::thread dropper([tx = std::move(tx)]() mutable {
        std::this_thread::sleep_for(10ms);
        auto gone = std::move(tx);
    });
    auto result = run(rx.recv());
    dropper.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "channel closed");
}

TEST_F(OneshotTest, SendWithoutReceiverHandsTheValueBackAndClosedWakesTheSender) {
    auto [tx, rx] = oneshot<std::string>();
    // The coroutine owns the sender while it waits in closed(), then returns it through the future
    // so that the test can go on using it.
    auto watcher =
        spawn_future(executor(), [](OneshotSender<std::string> sender) -> Awaitable<OneshotSender<std::string>> {
            co_await sender.closed();
            co_return std::move(sender);
        }(std::move(tx)));
    { auto gone = std::move(rx); }
    ASSERT_EQ(watcher.wait_for(10s), std::future_status::ready);
    auto sender = watcher.get();
    EXPECT_TRUE(sender.is_closed());
    auto failed = sender.send("late");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().value, "late");
}

TEST_F(OneshotTest, TryRecvTellsPendingFromClosed) {
    auto [tx, rx] = oneshot<int>();
    // The result has two layers: the outer one fails when nothing can come any more, the inner
    // optional is empty while a value may still come. Here the sender is alive and unused, so the
    // outer succeeds and the inner is empty.
    auto pending = rx.try_recv();
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->has_value());
    ASSERT_TRUE(tx.send(5));
    auto sent = rx.try_recv();
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, std::optional<int>(5));
    EXPECT_FALSE(rx.try_recv());  // sender spent, value taken
}

}  // namespace
}  // namespace oneshot_test
}  // namespace platform::async
