#pragma once

// Runs an awaitable on another executor (a connection's strand, the shared runtime) and resumes the caller on
// its own executor with the result:
//
//     auto item = co_await run_on(core->strand(), core->next());
//
// What `co_await co_spawn(ex, op, use_awaitable)` does, with a cancellation that can meet the op's end: a
// cancellation of the caller is handed to `ex` with the signal the op listens to held alive, whereas Asio's
// co_spawn (Boost 1.81) hands over a bare pointer into the caller's cancellation slot, which the caller frees as
// soon as it resumes from the op's end. The result type must be default-constructible, as with co_spawn.

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/executor.h"

namespace platform::async {

template <class T>
Awaitable<T> run_on(Executor ex, Awaitable<T> op) {
    static_assert(!std::is_void_v<T>, "run_on needs a value to hand back");
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, T)>(
        [&op, &ex](auto handler) {
            auto signal = std::make_shared<asio::cancellation_signal>();
            auto caller_slot = asio::get_associated_cancellation_slot(handler);
            if (caller_slot.is_connected()) {
                caller_slot.assign([signal, ex](asio::cancellation_type type) {
                    asio::dispatch(ex, [signal, type] { signal->emit(type); });
                });
            }
            auto caller =
                asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            // The completion has no executor of its own: it runs on `ex`, so the signal is emitted there in step
            // with the op, and it hands the result over to the caller's executor.
            asio::co_spawn(
                ex, std::move(op),
                asio::bind_cancellation_slot(signal->slot(), [signal, caller, handler = std::move(handler)](
                                                                 std::exception_ptr failure, T result) mutable {
                    asio::dispatch(caller,
                                   [handler = std::move(handler), failure, result = std::move(result)]() mutable {
                                       std::move(handler)(failure, std::move(result));
                                   });
                }));
        },
        asio::use_awaitable);
}

}  // namespace platform::async
