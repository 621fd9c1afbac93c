/*
 * Runs one Boost.Asio coroutine to its end on the calling thread: co_spawn only queues it, and
 * run() does the work.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace asio = boost::asio;

TEST(AsioCompiledOnce, CoroutineRunsOnIoContext) {
    asio::io_context io;
    int value = 0;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            value = 42;
            co_return;
        },
        asio::detached);
    io.run();
    EXPECT_EQ(value, 42);
}
