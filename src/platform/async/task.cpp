#include "platform/async/task.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "platform/async/detail/live_tasks.h"
#include "platform/log/log.h"

namespace platform::async {

namespace detail {

namespace {
constexpr std::string_view log_target = "platform::async::task";

bool is_cancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        return e.code() == asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

void log_task_error(const std::string& name, const std::string& error_text) {
    KN_LOG_ERROR(log_target, "Task `{}` failed: {}", name, error_text);
}

void task_finished(const std::shared_ptr<TaskState>& state, const std::string& name, std::exception_ptr error) {
    if (error && !is_cancellation(error)) log_task_error(name, describe(error));
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->waiters.notify_all();
    }
    state->live->remove(state.get());
}

namespace {
// The task's own coroutine, and what ends it. Its end always reaches the completion: a task that never waited ends
// with one more step of Asio's (a post) that fails on a cancellation signalled meanwhile, and the completion would then
// be dropped unrun, the task never marked ended (its handle's `join()` and a stopping runtime waiting for it in vain).
// Such a cancellation lands at once when it comes from the task's own strand (a bridge call whose work let go of the
// last share of its own handle), so it is let pass from here on: the task's outcome is already decided.
Awaitable<void> task_body(std::shared_ptr<TaskState> state, Awaitable<void> task) {
    state->started = true;
    std::exception_ptr failure;
    if (state->abort_requested) {
        failure = cancelled_error();
    } else {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    co_await asio::this_coro::throw_if_cancelled(false);
    if (failure) std::rethrow_exception(failure);
}
}  // namespace

std::shared_ptr<TaskState> start_task(Executor ex, Awaitable<void> task, std::string name,
                                      std::move_only_function<void()> ended) {
    auto state = std::make_shared<TaskState>(new_strand(ex));
    state->live = &LiveTasks::of(ex);
    state->live->add(state, name);
    asio::co_spawn(state->strand, task_body(state, std::move(task)),
                   asio::bind_cancellation_slot(
                       state->signal.slot(),
                       [state, name = std::move(name), ended = std::move(ended)](std::exception_ptr error) mutable {
                           task_finished(state, name, error);
                           if (ended) ended();
                       }));
    return state;
}

void abort_task(const std::shared_ptr<TaskState>& state) {
    // The signal belongs to the task's strand; emit it there.
    asio::dispatch(state->strand, [state] {
        if (state->started) {
            state->signal.emit(asio::cancellation_type::terminal);
        } else {
            state->abort_requested = true;
        }
    });
}

std::exception_ptr cancelled_error() {
    return std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted));
}

std::exception_ptr runtime_stopped_error() {
    return std::make_exception_ptr(std::runtime_error("the asynchronous runtime has stopped"));
}

}  // namespace detail

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept {
    if (this != &other) {
        abort();
        state_ = std::move(other.state_);
    }
    return *this;
}

void TaskHandle::abort() {
    if (!state_) return;
    if (!state_->made.here()) {
        process::leave_unfreed(std::move(state_));
        return;
    }
    detail::abort_task(state_);
}

bool TaskHandle::is_finished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

Awaitable<void> TaskHandle::join() const {
    auto state = state_;
    if (!state) co_return;
    for (;;) {
        co_await detail::throw_if_cancelled();
        std::unique_lock lock(state->mutex);
        if (state->finished) co_return;
        co_await state->waiters.wait(lock);
    }
}

void spawn(Executor ex, Awaitable<void> task, std::string name) {
    detail::start_task(std::move(ex), std::move(task), std::move(name));
}

TaskHandle spawn_owned(Executor ex, Awaitable<void> task, std::string name, std::move_only_function<void()> ended) {
    return TaskHandle(detail::start_task(std::move(ex), std::move(task), std::move(name), std::move(ended)));
}

bool is_shutting_down(const Executor& ex) { return detail::LiveTasks::of(ex).ending(); }

}  // namespace platform::async
