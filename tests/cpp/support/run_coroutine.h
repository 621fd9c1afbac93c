#pragma once

// Runs a coroutine to its end on a fresh io_context in the calling thread; rethrows what it throws.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace support {

inline void run_coroutine(const std::function<boost::asio::awaitable<void>()>& body) {
    boost::asio::io_context io;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, body(), [&failure](std::exception_ptr error) { failure = error; });
    io.run();
    if (failure) std::rethrow_exception(failure);
}

// What the coroutine `start()` begins yields, once it has run to its end (a client operation, awaited).
template <class Start>
auto run_to_result(Start&& start) {
    using T = typename decltype(start())::value_type;
    std::optional<T> out;
    run_coroutine([&]() -> boost::asio::awaitable<void> { out.emplace(co_await start()); });
    return std::move(*out);
}

}  // namespace support
