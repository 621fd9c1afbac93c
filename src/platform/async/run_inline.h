#pragma once

// Runs a coroutine to its end on the calling thread, for work known never to wait for anything outside
// itself (the simulated trader's operations): no pool thread and no thread switch take part. Work that does
// wait keeps the calling thread until it ends. Not for use from inside such a run.
//
//     StrategyResponse response = platform::async::run_inline(dispatch(strategy, std::move(request)));

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/async/executor.h"

namespace platform::async {

namespace detail {
// The calling thread's own context for inline runs.
asio::io_context& inline_context();
}  // namespace detail

template <class T>
T run_inline(Awaitable<T> work) {
    asio::io_context& context = detail::inline_context();
    std::optional<T> result;
    std::exception_ptr failure;
    asio::co_spawn(context, std::move(work), [&](std::exception_ptr error, T value) {
        if (error) {
            failure = error;
        } else {
            result.emplace(std::move(value));
        }
    });
    context.restart();
    context.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

}  // namespace platform::async
