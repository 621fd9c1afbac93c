#pragma once

// One connection of the private stream. Its parts:
// - the receive stream (owned by the caller), which reads the socket one frame per pull and hands out items;
// - the connection task (spawned on the runtime), which writes the outbound queue to the socket and queues the
//   heartbeat ping;
// - the outbound queue (100 messages; senders wait for room), whose first two messages are the login and the
//   subscription, put there before the task starts;
// - the exit signal from the receive stream to the task: fired when the stream ends, or dropped with it.
// An authenticated connection is handed out only once Bybit has answered its login and its subscription with
// success; what arrived until then is handed out first.
//
// The receive stream ends (nothing more to pull) when the peer closes, the socket fails, nothing has arrived for
// the stall limit, or the task is gone. It never reports an error: the cause is logged (target
// `bybit::ws::client`).

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bybit/ws/client/client_error.h"
#include "bybit/ws/client/client_options.h"
#include "bybit/ws/client/messages.h"
#include "bybit/ws/models/message.h"
#include "platform/async/executor.h"
#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/net/ws/client.h"

namespace bybit::ws::client {

// A parsed frame, or nothing (a control frame, content that did not read, a completed reconnection).
using Item = std::optional<models::Message>;
using Outbound = platform::async::QueueSender<platform::net::ws::Message>;

inline constexpr std::size_t outbound_capacity = 100;

class ReceiveStream {
public:
    ReceiveStream(Outbound outbound, platform::net::ws::Reader reader,
                  platform::async::OneshotSender<std::monostate> exit_signal, std::chrono::milliseconds stall_limit)
        : outbound_(std::move(outbound)),
          reader_(std::move(reader)),
          exit_signal_(std::move(exit_signal)),
          stall_limit_(stall_limit) {}

    // The next item, or nothing once the connection is over; not to be pulled again after that.
    platform::async::Awaitable<std::optional<Item>> next();

    // Pulls until Bybit has answered the login and the subscription with success, within `limit`; the items
    // pulled meanwhile (the answers too) come first from `next`. Fails on a refusal (Bybit's text), on the end
    // of the connection and on the limit.
    platform::async::Awaitable<std::expected<void, ClientError>> confirm(std::chrono::milliseconds limit);

private:
    std::optional<Item> end();
    Item parsed(std::string_view payload);

    Outbound outbound_;
    platform::net::ws::Reader reader_;
    platform::async::OneshotSender<std::monostate> exit_signal_;
    std::chrono::milliseconds stall_limit_;
    int skipped_ = 0;  // frames whose content did not read, on this connection
    bool over_ = false;
    std::deque<Item> held_;  // pulled by `confirm`, not yet handed out
};

struct Connection {
    std::unique_ptr<ReceiveStream> stream;
    Outbound sender;
};

// Queues a connection's first messages; called once, after the handshake, before the connection task starts.
using OnConnect = std::function<platform::async::Awaitable<std::expected<void, ClientError>>(Outbound)>;

// Opens the WebSocket, runs `on_connect`, starts the connection task and builds the receive stream. A failed
// hook closes the connection.
platform::async::Awaitable<std::expected<Connection, ClientError>> open_connection(std::string url,
                                                                                   OnConnect on_connect,
                                                                                   ClientOptions settings);

// open_connection with a hook that queues a fresh login (expiring 10 s from now) and the subscription; the
// connection once Bybit has confirmed both (within the connect limit), else why not.
platform::async::Awaitable<std::expected<Connection, ClientError>> connect_authenticated(
    std::string url, std::shared_ptr<const Login> login, std::vector<std::string> topics, ClientOptions settings);

}  // namespace bybit::ws::client
