#pragma once

// One live-stream connection (internal to the market-data client): its receive loop, which turns messages
// into stream items and decides when the connection is over, and its writer task, which owns the write half
// and sends what is queued until the receive loop's exit signal fires.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kestrelon/datasource/client.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/net/ws/client.h"

namespace kestrelon::datasource::detail {

using ExitSender = platform::async::OneshotSender<std::monostate>;
using ExitReceiver = platform::async::OneshotReceiver<std::monostate>;
using MessageSender = platform::async::QueueSender<platform::net::ws::Message>;
using MessageReceiver = platform::async::QueueReceiver<platform::net::ws::Message>;

// Capacity of a connection's writer queue.
inline constexpr std::size_t writer_queue_capacity = 100;

// Writes queued messages on `writer` until `exit` fires (sent or dropped); messages still queued then are
// not written. A failed write is logged and the next message tried.
platform::async::Awaitable<void> writer_task(platform::net::ws::Writer writer, MessageReceiver queue,
                                             ExitReceiver exit);

// The read side of a connection. Each `next()` yields an item, or nothing once the connection is over (the
// exit signal is then given); it must not be asked again after that.
class ReceiveLoop {
public:
    ReceiveLoop(MessageSender queue, platform::net::ws::Reader reader, ExitSender exit)
        : queue_(std::move(queue)), reader_(std::move(reader)), exit_(std::move(exit)) {}

    platform::async::Awaitable<std::optional<StreamItem>> next();

private:
    void give_exit_signal();

    MessageSender queue_;
    platform::net::ws::Reader reader_;
    std::optional<ExitSender> exit_;
};

class Connection {
public:
    Connection(ReceiveLoop loop, MessageSender sender) : loop(std::move(loop)), sender(std::move(sender)) {}
    ReceiveLoop loop;
    MessageSender sender;  // keeps the writer queue open while this connection is the stream's current one
};

// One connection attempt: handshake, subscription, writer task started on the caller's executor.
platform::async::Awaitable<std::expected<std::unique_ptr<Connection>, DataSourceClientError>> open_connection(
    std::string address, std::string subscription, DataSourceOptions options);

}  // namespace kestrelon::datasource::detail
