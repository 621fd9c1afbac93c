#pragma once

// One live-stream connection (internal to the market-data client): it turns received messages into stream
// items and decides when the connection is over, a silent one included.
//
// Silence: when nothing (message, ping or pong) has arrived for half the stall limit, the connection pings the
// service, so a quiet but live service answers with a pong; when nothing has arrived for the whole limit, the
// connection is taken for dead (a peer gone without closing leaves TCP open for hours), logged at WARN and
// ended, and the stream reconnects. Only the time spent waiting in next() counts: a consumer that is slow to
// ask never makes a connection look silent.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/datasource/client.h"
#include "platform/net/ws/client.h"

namespace kestrelon::datasource::detail {

class Connection {
public:
    Connection(platform::net::ws::Reader reader, platform::net::ws::Writer writer,
               std::chrono::milliseconds stall_limit)
        : reader_(std::move(reader)), writer_(std::move(writer)), stall_limit_(stall_limit) {}

    // The next item, or nothing once the connection is over; it must not be asked again after that. The
    // socket closes when the Connection is dropped.
    platform::async::Awaitable<std::optional<StreamItem>> next();

private:
    // The next message, a read error, or nothing when the connection stayed silent for the stall limit.
    platform::async::Awaitable<std::optional<std::expected<platform::net::ws::Message, platform::net::ws::WsError>>>
    receive();

    platform::net::ws::Reader reader_;
    platform::net::ws::Writer writer_;
    std::chrono::milliseconds stall_limit_;
    bool over_ = false;
};

// One connection attempt: handshake and subscription.
platform::async::Awaitable<std::expected<std::unique_ptr<Connection>, DataSourceClientError>> open_connection(
    std::string address, std::string subscription, DataSourceOptions options);

}  // namespace kestrelon::datasource::detail
