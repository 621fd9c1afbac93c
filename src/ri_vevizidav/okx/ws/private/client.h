#pragma once

// The private WebSocket client of one OKX market: the private-stream client (zq_core/client/ws/private_client.h)
// over OKX's v5 private stream, logged in with the account's key and passphrase. Its position listener
// (topic_listener.h) subscribes "positions" on it.
//
//     auto client = co_await Client::create(linear_private, std::move(settings), key, secret, passphrase,
//                                           std::nullopt, Environment::Mainnet, cache);
//     auto positions = co_await start_position_stream(*client);      // lists of unified positions
//
// Built in this order: the address (Testnet has none: refused before anything connects), the connection (which
// waits for OKX's answer to the login: a refused login fails it), then the symbol information through the market's
// REST client. A failure after connecting releases the connection and its tasks. The client keeps no credential:
// the builder inside the connection holds the key, the passphrase and the HMAC key made from the secret.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/okx/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::okx::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

// `endpoint()`: "wss://" + the private-stream host of the environment + ":8443/ws/v5/private".
class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or the market's default ("okx-linear_contract-websocket-private"). Fails with
    // `Unknown` for Testnet or a failed symbol load, `WebsocketClient` when the first connection (or its login) fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(
        const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
        std::string api_passphrase, std::optional<std::string> client_id, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache);

private:
    friend PrivateClient;
    explicit Client(PrivateClient opened) : PrivateClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::okx::ws::private_
