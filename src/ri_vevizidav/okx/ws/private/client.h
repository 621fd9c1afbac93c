#pragma once

// The private WebSocket client of one OKX market: a running connection of the generic private-stream client to
// OKX's v5 private stream, logged in with the account's key and passphrase, and the market's symbol information. It
// subscribes nothing itself; its position listener (position_listener.h) subscribes "positions" on it.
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
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::okx::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

class Client {
public:
    // Client id: `client_id`, or the market's default ("okx-linear_contract-websocket-private"). Fails with
    // `Unknown` for Testnet or a failed symbol load, `WebsocketClient` when the first connection (or its login) fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(
        const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
        std::string api_passphrase, std::optional<std::string> client_id, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache);

    const PrivateMarket& market() const { return *market_; }
    zq_core::domain::Exchange exchange() const { return market_->exchange; }
    const std::string& client_id() const { return client_id_; }
    // "wss://" + the private-stream host of the environment + ":8443/ws/v5/private" (before endpoint overrides).
    const std::string& endpoint() const { return endpoint_; }
    const std::shared_ptr<zq_core::client::ws::WsExchangeClient>& ws_client() const { return ws_client_; }
    // Taken once, when the client was built.
    const std::shared_ptr<const models::SymbolInfoMap>& unified_symbol_info() const { return symbols_; }

private:
    Client(const PrivateMarket& market, std::string client_id,
           std::shared_ptr<zq_core::client::ws::WsExchangeClient> ws, std::string endpoint,
           std::shared_ptr<const models::SymbolInfoMap> symbols)
        : market_(&market),
          client_id_(std::move(client_id)),
          ws_client_(std::move(ws)),
          endpoint_(std::move(endpoint)),
          symbols_(std::move(symbols)) {}

    const PrivateMarket* market_;
    std::string client_id_;
    std::shared_ptr<zq_core::client::ws::WsExchangeClient> ws_client_;
    std::string endpoint_;
    std::shared_ptr<const models::SymbolInfoMap> symbols_;
};

}  // namespace ri_vevizidav::okx::ws::private_

// Client { endpoint: "wss://wsaws.okx.com:8443/ws/v5/private" }: the address alone.
template <>
struct platform::text::Debug<ri_vevizidav::okx::ws::private_::Client> {
    static void write(std::string& out, const ri_vevizidav::okx::ws::private_::Client& c) {
        DebugStruct(out, "Client").field("endpoint", c.endpoint()).finish();
    }
};
