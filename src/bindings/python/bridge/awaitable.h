#pragma once

// C++ work as a Python awaitable. On the calling thread (interpreter lock held) the running loop is taken and
// a future is created on it; the work runs on the shared asynchronous runtime without the lock; its outcome
// travels back through the loop's mailbox, where the result is converted and set (a future cancelled in the
// meantime is left alone).
//
//     return to_python_awaitable(place(request), [](OrderResponse r) { return nb::cast(convert(r)); }, "order");
//
// Cancelling the future cancels the work. With `on_cancel` the future is a `RunFuture` instead: cancelling it
// calls `on_cancel` (interpreter lock held), the work is left to end by itself, and the future becomes
// cancelled only once it has; a RunFuture's outcome is told once the work's task has ended, so that whoever awaits it
// finds no task of it left. `held` is kept until the work's task has ended (a share of a run's calls, run_calls.h).
//
// `convert(T) -> nb::object` runs on the loop's thread with the lock held; a Python error it raises becomes the
// future's exception. A `WorkError` thrown by the work becomes `Exception(text)`.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/py_ref.h"
#include "bindings/python/bridge/python_gate.h"
#include "platform/async/task.h"

namespace bindings::python::bridge {

namespace nb = nanobind;

// An error of the work that Python sees as `Exception` with this text.
struct WorkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

struct PendingFuture {
    PyRef future;
    std::shared_ptr<LoopMailbox> mailbox;
    std::mutex mutex;
    platform::async::TaskHandle task;  // guarded by `mutex`
    LoopMailbox::Item outcome;         // guarded by `mutex`: a RunFuture's, told once its task has ended
    bool custom_cancel = false;
    std::string name;  // what the work is ("runtime start"), for a failure that names nothing of its own
};

// Loop thread, lock held: the future's exception from a failure of the work `name`: its text as an `Exception`; a
// MemoryError naming the work when it ran out of memory.
void set_failure(nb::handle future, std::exception_ptr error, std::string_view name);
// Loop thread, lock held: true when the result must not be set (the future is done, or it is a RunFuture
// whose cancellation was requested: then it is completed as cancelled here).
bool settle_cancelled(nb::handle future, bool custom_cancel);
// Creates the future on the mailbox's loop, plain or RunFuture.
nb::object create_future(LoopMailbox& mailbox, bool custom_cancel);
// Cancelling the future aborts `pending->task` (plain futures) or calls `on_cancel` (RunFuture).
void connect_cancellation(const std::shared_ptr<PendingFuture>& pending, std::function<void()> on_cancel);

// The work's value, or the exception it ended with.
template <class T>
platform::async::Awaitable<platform::async::TaskResult<T>> outcome_of(platform::async::Awaitable<T> work) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            co_return platform::async::TaskResult<T>(std::monostate{});
        } else {
            auto value = co_await std::move(work);
            co_return platform::async::TaskResult<T>(std::move(value));
        }
    } catch (...) {
        co_return std::unexpected(std::current_exception());
    }
}

// The loop-side completion of the future: converts and sets the outcome, unless the future is done already.
template <class T, class Convert>
LoopMailbox::Item completion(std::shared_ptr<PendingFuture> pending, Convert convert,
                             platform::async::TaskResult<T> result) {
    return [pending = std::move(pending), convert = std::move(convert), result = std::move(result)]() mutable {
        nb::handle future = pending->future.handle();
        if (settle_cancelled(future, pending->custom_cancel)) return;
        if (!result) {
            set_failure(future, result.error(), pending->name);
            return;
        }
        try {
            nb::object value;
            if constexpr (std::is_void_v<T>) {
                value = convert();
            } else {
                value = convert(std::move(*result));
            }
            future.attr("set_result")(value);
        } catch (nb::python_error& error) {
            future.attr("set_exception")(error.value());
        }
    };
}

}  // namespace detail

template <class T, class Convert>
nb::object to_python_awaitable(platform::async::Awaitable<T> work, Convert convert, std::string name,
                               std::function<void()> on_cancel = {}, std::shared_ptr<const void> held = nullptr) {
    auto pending = std::make_shared<detail::PendingFuture>();
    pending->mailbox = LoopMailbox::of_running_loop();
    pending->custom_cancel = static_cast<bool>(on_cancel);
    pending->name = name;
    nb::object future = detail::create_future(*pending->mailbox, pending->custom_cancel);
    pending->future = PyRef(future);

    // The work's outcome is queued for the loop by a coroutine, which waits for room without holding a pool
    // thread; only when that coroutine cannot finish (the runtime stopped) does the callback, which comes once the
    // task has ended, queue it at once. A RunFuture's is queued by the callback: one per run, past the bound.
    auto deliver = [](platform::async::Awaitable<T> work, std::shared_ptr<detail::PendingFuture> pending,
                      Convert convert) -> platform::async::Awaitable<void> {
        auto running = detail::outcome_of(std::move(work));
        auto result = co_await std::move(running);
        LoopMailbox::Item item = detail::completion<T>(pending, std::move(convert), std::move(result));
        if (pending->custom_cancel) {
            std::lock_guard lock(pending->mutex);
            pending->outcome = std::move(item);
            co_return;
        }
        co_await pending->mailbox->send(std::move(item));
    };
    auto done = [pending, convert, held = std::move(held)](platform::async::TaskResult<void> delivered) {
        if (delivered) {
            LoopMailbox::Item outcome;
            {
                std::lock_guard lock(pending->mutex);
                outcome = std::move(pending->outcome);
            }
            if (outcome) pending->mailbox->post_without_waiting(std::move(outcome));
            return;
        }
        pending->mailbox->post_without_waiting(detail::completion<T>(
            pending, convert, platform::async::TaskResult<T>(std::unexpected(delivered.error()))));
    };
    detail::connect_cancellation(pending, std::move(on_cancel));
    platform::async::TaskHandle task;
    {
        UnlockedPython unlocked;  // the runtime may be busy logging, which takes the lock
        task = platform::async::spawn_with_callback<void>(
            platform::async::runtime(), deliver(std::move(work), pending, convert), std::move(done), std::move(name));
        std::lock_guard lock(pending->mutex);
        pending->task = std::move(task);
    }
    return future;
}

// What a trader call (StrategyTrader, Trader) gives Python: a coroutine named `name` ("StrategyTrader.open") that
// awaits `future`, the call's future from `to_python_awaitable`. The request went out when the call was made; the
// coroutine gives its answer, and a failure nobody awaited is reported naming the call (bridge_helpers.py,
// `trader_call`). Lock held.
nb::object trader_call(const std::string& name, nb::object future);
// The coroutine of a trader call answered already, which gives `value`.
nb::object answered_trader_call(const std::string& name, nb::handle value);

// The coroutine of a trader call carried out right away on the loop's thread: it gives `convert()`'s value, or
// raises the Python error `convert` raised (through a future of the mailbox's loop, as `trader_call`).
template <class Convert>
nb::object completed_trader_call(const std::string& name, const std::shared_ptr<LoopMailbox>& mailbox,
                                 Convert convert) {
    nb::object value;
    try {
        value = convert();
    } catch (nb::python_error& error) {
        nb::object future = detail::create_future(*mailbox, false);
        future.attr("set_exception")(error.value());
        return trader_call(name, std::move(future));
    }
    return answered_trader_call(name, value);
}

}  // namespace bindings::python::bridge
