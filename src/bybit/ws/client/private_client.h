#pragma once

// Bybit's v5 private stream for one account: order and execution updates as an endless stream of items.
//
//     PrivateClient client;
//     auto stream = co_await client.connect({Topic::OrderLinear}, testnet, options);   // or the ClientError
//     for (;;) {
//         Item item = co_await stream->next();        // never ends
//         if (!item) continue;                        // control frame, unreadable frame, reconnection
//         ...                                         // Operation reply or Response push
//     }
//
// Each connection logs in ("GET/realtime" + expires, signed with the secret), subscribes to the topics, pings
// every heartbeat period and is replaced when it ends: closed, failed, or silent for the stall limit. A connection
// counts only once Bybit has answered its login and its subscription with success (within the connect limit);
// the answers are still handed out. The pull that finds the connection over reconnects (fresh login, same
// topics), retrying with waits of 1, 2, 4 ... s up to 60 s, back to 1 s after a success, and then yields one
// empty item; a refused login or subscription (logged at ERROR with Bybit's ret_msg) is a failed attempt. Only
// the first connection can fail towards the caller, with Bybit's refusal among the reasons. Reconnection events
// use the target `bybit::ws::client::private`.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "bybit/ws/client/client_error.h"
#include "bybit/ws/client/client_options.h"
#include "bybit/ws/client/connection.h"
#include "bybit/ws/models/message.h"
#include "platform/async/backoff.h"

namespace bybit::ws::client {

class ReconnectingStream {
public:
    ReconnectingStream(const ReconnectingStream&) = delete;
    ReconnectingStream& operator=(const ReconnectingStream&) = delete;
    ~ReconnectingStream();

    // The next item; reconnects when the connection is over. Never ends. Not to be called concurrently.
    platform::async::Awaitable<Item> next();

    const std::string& url() const { return url_; }
    // Connections made so far, the first one included: a pull after which it has grown was a reconnection.
    std::uint64_t connections() const { return connections_; }

private:
    friend class PrivateClient;
    ReconnectingStream(std::string url, std::shared_ptr<const Login> login, std::vector<std::string> topics,
                       ClientOptions settings, Connection connection);

    platform::async::Awaitable<Connection> reconnect();

    std::string url_;
    std::shared_ptr<const Login> login_;
    std::vector<std::string> topics_;
    ClientOptions settings_;  // without the secret
    std::unique_ptr<ReceiveStream> stream_;
    std::optional<Outbound> sender_;
    platform::async::Backoff backoff_;
    std::uint64_t connections_ = 1;
};

class PrivateClient {
public:
    // Connects to Bybit's private stream of the environment (through the endpoint overrides).
    platform::async::Awaitable<std::expected<std::unique_ptr<ReconnectingStream>, ClientError>> connect(
        std::vector<models::Topic> topics, bool testnet, ClientOptions options) const;

    // Connects to the given address instead (a stand-in, a mirror).
    platform::async::Awaitable<std::expected<std::unique_ptr<ReconnectingStream>, ClientError>> connect_to(
        std::string url, std::vector<models::Topic> topics, ClientOptions options) const;
};

}  // namespace bybit::ws::client
