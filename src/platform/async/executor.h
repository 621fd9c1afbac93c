#pragma once

// The executor type every primitive of this layer runs on, and the Asio namespace alias used with it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace platform::async {

namespace asio = boost::asio;

using Executor = asio::any_io_executor;

template <class T>
using Awaitable = asio::awaitable<T>;

}  // namespace platform::async
