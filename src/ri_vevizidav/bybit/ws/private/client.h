#pragma once

// The private WebSocket client of one Bybit market: the private-stream client (zq_core/client/ws/private_client.h)
// over Bybit's v5 private stream, logged in with the account's key. Its listeners (topic_listener.h,
// unified_listener.h) subscribe "position" or "wallet" on it.
//
//     auto client = co_await Client::create(linear_private, std::move(settings), key, secret, std::nullopt,
//                                           Environment::Mainnet, cache);
//     auto positions = co_await start_position_stream(*client);      // lists of unified positions
//
// `rules`: the listeners' stream or the order stream's (message_builder.h). Built in this order: the address (Demo
// has none: refused before anything connects), the connection, then the symbol information through the market's
// REST client, unless the caller gives it (`market_symbols`). A failure after connecting releases the connection.
// The client keeps neither the secret nor the REST client.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/bybit/ws/private/message_builder.h"
#include "ri_vevizidav/bybit/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::bybit::ws::private_ {

using zq_core::client::ws::WsError;

// The connection settings a caller passes on unchanged.
using zq_core::client::ws::StreamSettings;

// `endpoint()`: "wss://" + the private-stream host of the environment + "/v5/private".
class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or the market's default ("bybit-linear_v5-websocket-private"). Fails with
    // `Unknown` for Demo or a failed symbol load, `WebsocketClient` when the first connection fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(
        const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
        std::optional<std::string> client_id, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache, StreamRules rules = listener_rules,
        std::optional<models::SymbolInfoMap> market_symbols = std::nullopt);

private:
    friend PrivateClient;
    explicit Client(PrivateClient opened) : PrivateClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::bybit::ws::private_
