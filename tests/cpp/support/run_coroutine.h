#pragma once

// Runs a coroutine to its end on a fresh io_context in the calling thread; rethrows what it throws.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace support {

inline void run_coroutine(const std::function<boost::asio::awaitable<void>()>& body) {
    boost::asio::io_context io;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, body(), [&failure](std::exception_ptr error) { failure = error; });
    io.run();
    if (failure) std::rethrow_exception(failure);
}

// The value of awaiting f() as run_coroutine runs it: `auto placed = await_value([&] { return c.place_order(o); });`
template <class F>
auto await_value(F&& f) {
    using T = std::remove_cvref_t<decltype(std::declval<typename decltype(f())::value_type>())>;
    std::optional<T> out;
    run_coroutine([&]() -> boost::asio::awaitable<void> { out.emplace(co_await f()); });
    return std::move(*out);
}

}  // namespace support
