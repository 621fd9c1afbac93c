#include "platform/async/mutex.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/time.h"

namespace platform::async {
namespace mutex_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;

class MutexTest : public AsyncTest {};

TEST_F(MutexTest, TryLockOnAHeldMutexWouldBlock) {
    AsyncMutex mutex;
    auto guard = mutex.try_lock();
    ASSERT_TRUE(guard);
    auto second = mutex.try_lock();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().display(), "operation would block");
    EXPECT_EQ(fmt::format("Failed to acquire mutex lock: {}", platform::text::display(second.error())),
              "Failed to acquire mutex lock: operation would block");
    guard->unlock();
    EXPECT_TRUE(mutex.try_lock());
}

template <class Mutex>
Awaitable<int> count_under_contention(Mutex& mutex, int tasks, int rounds) {
    int counter = 0;  // unsynchronised on purpose: only the mutex protects it
    auto worker = [&]() -> Awaitable<void> {
        for (int i = 0; i < rounds; ++i) {
            auto guard = co_await mutex.lock();
            int seen = counter;
            co_await sleep(0ms);  // let others try while the lock is held
            counter = seen + 1;
        }
    };
    std::vector<std::future<void>> done;
    auto ex = co_await asio::this_coro::executor;
    for (int t = 0; t < tasks; ++t) done.push_back(spawn_future(ex, worker()));
    for (auto& f : done) {
        while (f.wait_for(0s) != std::future_status::ready) co_await sleep(1ms);
    }
    co_return counter;
}

TEST_F(MutexTest, ExcludesTasksOnDifferentThreads) {
    AsyncMutex plain;
    FairAsyncMutex fair;
    EXPECT_EQ(run(count_under_contention(plain, 4, 200)), 800);
    EXPECT_EQ(run(count_under_contention(fair, 4, 200)), 800);
}

TEST_F(MutexTest, FairMutexGrantsInCallOrderAndSkipsCancelledWaiters) {
    FairAsyncMutex mutex;
    auto holder = mutex.try_lock();
    ASSERT_TRUE(holder);
    std::mutex order_mutex;
    std::vector<int> order;
    auto waiter = [&](int id) -> Awaitable<void> {
        auto guard = co_await mutex.lock();
        std::lock_guard lock(order_mutex);
        order.push_back(id);
    };
    // The waiters run on a context of this thread's own: each is polled until it waits in lock() before the
    // next starts, so they queue in this order whatever the machine's load.
    boost::asio::io_context waiting_room;
    const auto run_until_ready = [&](auto& future) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (future.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
            waiting_room.restart();
            waiting_room.run_one_for(100ms);
        }
        return future.wait_for(0s) == std::future_status::ready;
    };
    std::vector<std::future<void>> waiters;
    for (int id = 0; id < 4; ++id) {
        if (id == 2) {
            // A waiter that gives up must not hold up the ones behind it.
            auto gave_up = spawn_future(waiting_room.get_executor(), timeout(10ms, mutex.lock()));
            ASSERT_TRUE(run_until_ready(gave_up));
            EXPECT_FALSE(gave_up.get());
        }
        waiters.push_back(spawn_future(waiting_room.get_executor(), waiter(id)));
        waiting_room.poll();
    }
    EXPECT_FALSE(mutex.try_lock());  // queued waiters go first
    holder->unlock();
    for (auto& w : waiters) ASSERT_TRUE(run_until_ready(w));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(mutex.is_locked());
}

}  // namespace
}  // namespace mutex_test
}  // namespace platform::async
