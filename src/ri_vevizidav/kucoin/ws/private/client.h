#pragma once

// The private WebSocket client of one KuCoin market: the private-stream client (zq_core/client/ws/private_client.h)
// over KuCoin's token-addressed stream. Its listeners (topic_listener.h, unified_listener.h) subscribe the market's
// topic on it.
//
//     auto client = co_await Client::create(spot_private, std::move(settings), key, secret, passphrase,
//                                           std::nullopt, Environment::Mainnet, cache);
//     auto balances = co_await start_wallet_stream(*client);      // lists of unified balances
//
// Built in this order: one token request of its own, whose instance server becomes the client's address (shown
// without token and connect id: `endpoint()`, `base_url`, the debug form); the connection, whose every opening asks
// a fresh token; then the symbol information through the market's REST client (the market's rules, and the contracts
// whose positions are passed over). A failure after connecting releases the connection and its tasks. The client
// keeps no credential: the builder inside the connection holds the signer.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/kucoin/ws/private/market.h"
#include "zq_core/client/rest/exchange_client_settings.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::kucoin::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or the market's default ("kucoin-spot-websocket-private"). Fails with
    // `InitialBaseUrl` and the token request's text when the first token request fails, `WebsocketClient` when the
    // first connection fails, `Unknown` when the symbol information cannot be had. `token_requests`: the limits of
    // the token requests.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(
        const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
        std::string api_passphrase, std::optional<std::string> client_id, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache, zq_core::client::rest::ExchangeClientSettings token_requests = {});

    // The contracts whose positions this market's stream passes over (market.h: StreamSymbols; none on spot).
    const std::shared_ptr<const std::unordered_set<std::string>>& elsewhere() const { return elsewhere_; }

private:
    Client(PrivateClient opened, std::shared_ptr<const std::unordered_set<std::string>> elsewhere)
        : PrivateClient(std::move(opened)), elsewhere_(std::move(elsewhere)) {}

    std::shared_ptr<const std::unordered_set<std::string>> elsewhere_;
};

}  // namespace ri_vevizidav::kucoin::ws::private_
