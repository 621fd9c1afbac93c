#pragma once

// Spawning tasks.
//
//     spawn(ex, forward_updates(rx, tx), "forward order updates");        // detached; failure is logged
//     TaskHandle task = spawn_owned(ex, heartbeat(), "heartbeat");       // cancelled when `task` goes
//     auto handle = spawn_with_callback(runtime(), fetch(), [](auto result) { ... }, "fetch");
//     std::future<Rows> rows = spawn_future(runtime().executor(), fetch_rows());
//
// Every task runs on its own strand (`new_strand(ex)`), so a task (and any race inside it) is never resumed on
// two threads at once; a task started from another runs independently of it, not in step with its strand. A task that
// ends with an exception, or whose `std::expected` result holds an error, is logged at ERROR (target
// "platform::async::task") as "Task `<name>` failed: <error>"; a task ending because it was cancelled is not a failure.
//
// `TaskHandle` binds a task to its owner: destroying (or `abort()`-ing) the handle cancels the task, which
// then ends at its current wait. `detach()` lets it run on. Tasks that should also stop on a shared signal
// combine this with `until_stopped` (stop.h).
//
// `spawn_with_callback` and `spawn_future` let a thread outside the pool (the Python thread) start work and
// learn its result without ever blocking a pool thread: the callback runs on a pool thread exactly once
// with the value or the exception, once the task has ended (its handle reads finished, a stopping runtime no
// longer waits for it); a future's `get()` blocks only its caller, which must not be a pool thread. If the runtime
// is stopped, or stops before the task finishes, the callback gets an exception ("the asynchronous runtime has
// stopped").

#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include "platform/async/detail/wait_queue.h"
#include "platform/async/executor.h"
#include "platform/async/race.h"
#include "platform/async/runtime.h"
#include "platform/async/stop.h"
#include "platform/process/fork.h"
#include "platform/text/display.h"

namespace platform::async {

namespace detail {

class LiveTasks;

struct TaskState {
    explicit TaskState(Executor strand) : strand(std::move(strand)), waiters(mutex) {}
    Executor strand;                   // the task's own (new_strand)
    asio::cancellation_signal signal;  // emitted on `strand` only
    // Touched on `strand` only: an abort before the task first ran is noted here instead of signalled (a
    // coroutine signalled before it starts fails before it can report back).
    bool started = false;
    bool abort_requested = false;
    std::mutex mutex;
    bool finished = false;
    WaitQueue waiters;
    LiveTasks* live = nullptr;        // the registry of the context it runs on, which outlives the task's end
    const process::ProcessMark made;  // a forked child leaves its parent's tasks alone
};

// Logs a task failure (exception) unless it is a cancellation; marks the state finished.
void task_finished(const std::shared_ptr<TaskState>& state, const std::string& name, std::exception_ptr error);
void log_task_error(const std::string& name, const std::string& error_text);
// Starts the task; `ended`, when given, runs on a pool thread once the task has ended (it is marked finished).
std::shared_ptr<TaskState> start_task(Executor ex, Awaitable<void> task, std::string name,
                                      std::move_only_function<void()> ended = {});

template <class E>
std::string error_text(const E& error) {
    if constexpr (platform::text::HasDisplay<E>) {
        return platform::text::display(error);
    } else if constexpr (requires { error.display(); }) {
        return error.display();
    } else {
        return "error";
    }
}

template <class E>
Awaitable<void> log_error_result(Awaitable<std::expected<void, E>> task, std::string name) {
    auto result = co_await std::move(task);
    if (!result) log_task_error(name, error_text(result.error()));
}

std::exception_ptr runtime_stopped_error();
std::exception_ptr cancelled_error();  // operation_aborted

}  // namespace detail

class TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(TaskHandle&&) noexcept = default;
    TaskHandle& operator=(TaskHandle&& other) noexcept;
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;
    ~TaskHandle() { abort(); }

    // Cancels the task; it ends at its current (or next) wait. Does not wait for it. In a forked child, a task
    // of the parent (whose runtime has no threads there) is left as it is, with the handle's share of it.
    void abort();
    // Gives up ownership; the task runs to its end.
    void detach() { state_.reset(); }
    [[nodiscard]] bool is_finished() const;
    [[nodiscard]] bool valid() const { return state_ != nullptr; }
    // Completes once the task has ended (at once if it has).
    Awaitable<void> join() const;

private:
    friend TaskHandle spawn_owned(Executor ex, Awaitable<void> task, std::string name,
                                  std::move_only_function<void()> ended);
    explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TaskState> state_;
};

// Detached task; its failure is logged.
void spawn(Executor ex, Awaitable<void> task, std::string name);

template <class E>
void spawn(Executor ex, Awaitable<std::expected<void, E>> task, std::string name) {
    auto logged = detail::log_error_result(std::move(task), name);
    spawn(std::move(ex), std::move(logged), std::move(name));
}

// Task cancelled when the returned handle goes. `ended`, when given, runs on a pool thread once the task has ended.
[[nodiscard]] TaskHandle spawn_owned(Executor ex, Awaitable<void> task, std::string name,
                                     std::move_only_function<void()> ended = {});

template <class E>
[[nodiscard]] TaskHandle spawn_owned(Executor ex, Awaitable<std::expected<void, E>> task, std::string name) {
    auto logged = detail::log_error_result(std::move(task), name);
    return spawn_owned(std::move(ex), std::move(logged), std::move(name));
}

// Whether the runtime `ex` runs on is ending its tasks (it is stopping, see runtime.h): what ends then ends with the
// rest as asked, so a task that finds one of its sources gone meanwhile is being shut down, not failing.
[[nodiscard]] bool is_shutting_down(const Executor& ex);

// Runs `task` until `stop` fires; std::nullopt when the signal came first.
template <class T>
Awaitable<std::optional<detail::RaceValue<T>>> until_stopped(StopToken stop, Awaitable<T> task) {
    auto outcome = co_await race(RaceStart::InOrder, stop.wait(), std::move(task));
    if (outcome.index() == 0) co_return std::nullopt;
    co_return std::move(std::get<1>(outcome));
}

template <class T>
using TaskResult = std::expected<detail::RaceValue<T>, std::exception_ptr>;

// Runs `task` on `ex` and calls `done` once with its outcome, on a pool thread. The handle cancels the
// task when it goes (the callback then gets the operation_aborted exception); `detach()` it to let the
// task run on.
template <class T>
[[nodiscard]] TaskHandle spawn_with_callback(Executor ex, Awaitable<T> task, std::function<void(TaskResult<T>)> done,
                                             std::string name) {
    // Calls `done` exactly once, after the task has ended: with the outcome the task left (a task cancelled before it
    // ran leaves none: operation_aborted), or, if the task is destroyed unfinished (its runtime stopped), with the
    // runtime-stopped error.
    struct Once {
        std::function<void(TaskResult<T>)> done;
        std::optional<TaskResult<T>> outcome;  // set by the task, read once it has ended
        explicit Once(std::function<void(TaskResult<T>)> f) : done(std::move(f)) {}
        ~Once() {
            if (done) done(std::unexpected(detail::runtime_stopped_error()));
        }
        void deliver() {
            auto f = std::exchange(done, nullptr);
            if (!f) return;
            if (!outcome) outcome.emplace(std::unexpected(detail::cancelled_error()));
            f(std::move(*outcome));
        }
    };
    auto once = std::make_shared<Once>(std::move(done));
    auto body = [](Awaitable<T> task, std::shared_ptr<Once> once) -> Awaitable<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                once->outcome.emplace(std::monostate{});
            } else {
                once->outcome.emplace(co_await std::move(task));
            }
        } catch (...) {
            once->outcome.emplace(std::unexpected(std::current_exception()));
        }
    };
    return spawn_owned(std::move(ex), body(std::move(task), once), std::move(name), [once] { once->deliver(); });
}

// As above, refusing at once (callback with the runtime-stopped error) when the runtime is stopped.
template <class T>
[[nodiscard]] TaskHandle spawn_with_callback(Runtime& rt, Awaitable<T> task, std::function<void(TaskResult<T>)> done,
                                             std::string name) {
    if (rt.stopped()) {
        done(std::unexpected(detail::runtime_stopped_error()));
        return {};
    }
    return spawn_with_callback(rt.executor(), std::move(task), std::move(done), std::move(name));
}

// Runs `task` detached and returns a future of its result. Wait on it only from threads outside the pool.
template <class T>
std::future<T> spawn_future(Executor ex, Awaitable<T> task) {
    std::promise<T> promise;
    auto future = promise.get_future();
    auto body = [](Awaitable<T> task, std::promise<T> promise) -> Awaitable<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                promise.set_value();
            } else {
                promise.set_value(co_await std::move(task));
            }
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    };
    detail::start_task(std::move(ex), body(std::move(task), std::move(promise)), "future");
    return future;
}

}  // namespace platform::async
