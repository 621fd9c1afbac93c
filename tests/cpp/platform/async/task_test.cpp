#include "platform/async/task.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "async_test_support.h"
#include "platform/async/detail/live_tasks.h"
#include "platform/async/oneshot.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"

namespace platform::async {
namespace task_test {
namespace {

using testing::AsyncTest;
using namespace std::chrono_literals;
using platform::log::Level;

class TaskTest : public AsyncTest {
protected:
    // Waits (from the test thread) until `count` events matching `query` were logged.
    bool wait_logged(const platform::log::EventQuery& query, std::size_t count = 1) {
        for (int i = 0; i < 1000; ++i) {
            if (capture_.sink().count(query) >= count) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    platform::log::ScopedCapture capture_;
};

TEST_F(TaskTest, FailuresOfDetachedTasksAreLoggedCancellationsAreNot) {
    spawn(
        executor(),
        []() -> Awaitable<void> {
            throw std::runtime_error("socket went away");
            co_return;
        }(),
        "reader");
    spawn(
        executor(),
        []() -> Awaitable<std::expected<void, std::string>> {
            co_return std::unexpected(std::string("channel closed"));
        }(),
        "forwarder");
    EXPECT_TRUE(wait_logged({.level = Level::Error,
                             .target = "platform::async::task",
                             .message = "Task `reader` failed: socket went away"}));
    EXPECT_TRUE(wait_logged({.level = Level::Error, .message = "Task `forwarder` failed: channel closed"}));

    auto owned = spawn_owned(executor(), sleep(10s), "sleeper");
    owned.abort();
    run(owned.join());
    EXPECT_FALSE(capture_.sink().logged({.contains = "sleeper"})) << capture_.sink().report();
}

TEST_F(TaskTest, DroppingTheHandleEndsTheTask) {
    auto [tx, rx] = oneshot<int>();
    {
        auto handle = spawn_owned(
            executor(),
            [](OneshotSender<int> tx) -> Awaitable<void> {
                co_await sleep(10s);
                tx.send(1);
            }(std::move(tx)),
            "owned");
        run(sleep(2ms));
    }
    EXPECT_FALSE(run(rx.recv()));  // the task's frame (and its sender) went without sending
}

TEST_F(TaskTest, HandleDroppedBeforeTheTaskFirstRanStillEndsIt) {
    for (int i = 0; i < 50; ++i) {
        auto [tx, rx] = oneshot<int>();
        {
            auto handle = spawn_owned(
                executor(),
                [](OneshotSender<int> tx) -> Awaitable<void> {
                    co_await sleep(10s);
                    tx.send(1);
                }(std::move(tx)),
                "short-lived");
        }
        EXPECT_FALSE(run(rx.recv()));
    }
}

// A task that runs to its end without waiting and is cancelled on its own strand as it goes (a bridge call's task lets
// go of its own handle then, once its loop has gone) still ends as every task does: its handle reads finished, and a
// runtime that stops does not wait for it.
TEST_F(TaskTest, ATaskCancelledAsItEndsWithoutWaitingIsStillFinished) {
    auto handle = std::make_shared<TaskHandle>();
    std::promise<void> stored;
    *handle = spawn_owned(
        executor(),
        [](std::shared_ptr<TaskHandle> self, std::shared_future<void> stored) -> Awaitable<void> {
            stored.wait();  // blocks instead of waiting: the task runs to its end in one step
            self->abort();  // lands at once, on the task's own strand
            co_return;
        }(handle, stored.get_future().share()),
        "cancelled as it ends");
    stored.set_value();
    for (int i = 0; i < 2000 && !handle->is_finished(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(handle->is_finished());
}

TEST_F(TaskTest, StopSignalEndsWaitingTasksWhenFiredOrDropped) {
    auto forever = []() -> Awaitable<int> {
        co_await sleep(10s);
        co_return 1;
    };
    {
        auto [stop, token] = stop_signal();
        auto ended = spawn_future(executor(), until_stopped(token, forever()));
        stop.fire();
        ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(ended.get(), std::nullopt);
        EXPECT_TRUE(token.stop_requested());
    }
    {
        std::optional<StopSource> stop;
        auto token = stop.emplace().token();
        auto ended = spawn_future(executor(), until_stopped(token, forever()));
        stop.reset();  // dropping the source fires it
        ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(ended.get(), std::nullopt);
    }
    auto [stop, token] = stop_signal();
    auto quick = []() -> Awaitable<int> { co_return 5; };
    EXPECT_EQ(run(until_stopped(token, quick())), std::optional<int>(5));
}

// The callback comes once the task has ended: whoever it tells (a Python future) finds no task of the work left.
TEST_F(TaskTest, CallbackReceivesTheOutcomeOnAPoolThreadOnceTheTaskHasEnded) {
    std::promise<std::tuple<int, bool, std::vector<std::string>>> seen;
    auto handle = spawn_with_callback<int>(
        pool_, []() -> Awaitable<int> { co_return 42; }(),
        [&](TaskResult<int> result) {
            seen.set_value(
                {result.value_or(-1), pool_.running_in_this_thread(), detail::LiveTasks::of(pool_.executor()).names()});
        },
        "answer");
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), std::make_tuple(42, true, std::vector<std::string>{}));

    std::promise<std::string> failed;
    auto failing = spawn_with_callback<void>(
        pool_,
        []() -> Awaitable<void> {
            throw std::runtime_error("bad");
            co_return;
        }(),
        [&](TaskResult<void> result) {
            try {
                std::rethrow_exception(result.error());
            } catch (const std::exception& e) {
                failed.set_value(e.what());
            }
        },
        "failing");
    auto failure = failed.get_future();
    ASSERT_EQ(failure.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(failure.get(), "bad");
}

TEST(Runtime, StopIsIdempotentAndRefusesNewWork) {
    Runtime rt(2);
    EXPECT_EQ(rt.thread_count(), 2u);
    EXPECT_EQ(spawn_future(rt.executor(), []() -> Awaitable<int> { co_return 1; }()).get(), 1);
    rt.stop();
    rt.stop();
    EXPECT_TRUE(rt.stopped());
    bool refused = false;
    auto handle = spawn_with_callback<int>(
        rt, []() -> Awaitable<int> { co_return 1; }(), [&](TaskResult<int> result) { refused = !result; }, "late");
    EXPECT_TRUE(refused);
}

// A task still suspended when its runtime stops would keep its frame, and all it holds, for good: one waiting
// on a channel its own frame keeps open is reachable from nothing else. Stopping cancels such tasks and lets
// them unwind, also one spawned while they do.
TEST(Runtime, StopEndsTheTasksStillRunning) {
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    Runtime rt(2);
    auto [tx, rx] = oneshot<int>();
    spawn(
        rt.executor(),
        [](OneshotSender<int>, OneshotReceiver<int> rx, std::shared_ptr<int>) -> Awaitable<void> {
            (void)co_await rx.recv();
        }(std::move(tx), std::move(rx), held),
        "waiting on itself");
    auto owned = spawn_owned(
        rt.executor(), [](std::shared_ptr<int>) -> Awaitable<void> { co_await sleep(std::chrono::hours(1)); }(held),
        "sleeper");
    struct SpawnsWhenDestroyed {
        Executor ex;
        std::shared_ptr<int> held;
        ~SpawnsWhenDestroyed() {
            spawn(
                ex, [](std::shared_ptr<int>) -> Awaitable<void> { co_await sleep(std::chrono::hours(1)); }(held),
                "spawned while stopping");
        }
    };
    spawn(
        rt.executor(),
        [](std::shared_ptr<SpawnsWhenDestroyed>) -> Awaitable<void> {
            co_await sleep(std::chrono::hours(1));
        }(std::make_shared<SpawnsWhenDestroyed>(rt.executor(), held)),
        "closing");
    held.reset();

    rt.stop();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(owned.is_finished());
}

TEST(Runtime, StopFromAPoolThreadDoesNotDeadlock) {
    Runtime rt(2);
    std::promise<void> stopped;
    asio::post(rt.executor(), [&] {
        rt.stop();
        stopped.set_value();
    });
    EXPECT_EQ(stopped.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(rt.stopped());
}

TEST(Runtime, ProcessWideRuntimeStartsOnFirstUse) {
    auto& rt = runtime();
    EXPECT_GE(rt.thread_count(), 2u);
    EXPECT_EQ(&rt, &runtime());
    EXPECT_EQ(spawn_future(rt.executor(), []() -> Awaitable<int> { co_return 3; }()).get(), 3);
}

TEST(Runtime, OnlyThreadsOfTheProcessWidePoolCountAsItsThreads) {
    auto on_pool = [] {
        return spawn_future(runtime().executor(), []() -> Awaitable<bool> { co_return in_process_runtime_thread(); }());
    };
    EXPECT_TRUE(on_pool().get());
    EXPECT_FALSE(in_process_runtime_thread());
    Runtime own(2);
    auto on_own = spawn_future(own.executor(), []() -> Awaitable<bool> { co_return in_process_runtime_thread(); }());
    EXPECT_FALSE(on_own.get());
}

}  // namespace
}  // namespace task_test
}  // namespace platform::async
