#pragma once

// Whether the running coroutine's caller has asked for its cancellation (it lost a race, its task was aborted, its
// time ran out): an operation that ends then, with "Operation canceled" say, ended as asked, not by a failure.
//
//     if (!received && co_await cancellation_requested()) co_return std::nullopt;  // no failure to report

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/this_coro.hpp>

#include "platform/async/executor.h"

namespace platform::async {

inline Awaitable<bool> cancellation_requested() {
    const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace platform::async
