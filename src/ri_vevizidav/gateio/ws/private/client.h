#pragma once

// The private WebSocket client of one Gate.io market (USDT-settled futures, BTC-settled futures, options): the
// private-stream client (zq_core/client/ws/private_client.h) over the market's private stream, whose subscriptions
// are signed with the account's key, with the market's REST client and contract tables beside it. Its position
// listener (topic_listener.h) subscribes "positions" on it; the USDT-settled market's wallet listener
// (unified_listener.h) polls the balances through its REST client.
//
//     auto client = co_await Client::create(linear_private, std::move(settings), key, secret, std::nullopt,
//                                           Environment::Mainnet, cache);
//     auto positions = co_await start_position_stream(*client);      // lists of unified positions
//
// Built in this order: the address (Demo has none: refused before anything connects), the connection, then the
// market's REST client (its own default id and settings), the contract list asked afresh (markets whose positions
// are multiplied) and the REST client's unified symbol information. A failure after connecting releases the
// connection and its tasks. The contract list is asked again when a position names a contract it lacks (at most once
// a minute); the symbol information is never refreshed. The client keeps no credential: the
// builder inside the connection holds the key and the HMAC key made from the secret, the REST client its signer.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/gateio/ws/private/market.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::gateio::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

// `endpoint()`: "wss://" + the market's private-stream host and path for the environment (fx-ws.gateio.ws/v4/ws/usdt).
class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or the market's default ("gateio-linear_contract-websocket-private"). Fails with
    // `Unknown` for Demo or a failed REST construction or table load, `WebsocketClient` when the first connection
    // fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(const PrivateMarket& market,
                                                                         StreamSettings settings, std::string api_key,
                                                                         std::string api_secret,
                                                                         std::optional<std::string> client_id,
                                                                         zq_core::domain::Environment environment,
                                                                         zq_core::domain::SharedCache cache);

    // Contract name to multiplier (empty for a market whose positions count contracts), asked again through the
    // REST client when a position names a contract it lacks, at most once a minute.
    using Multipliers = zq_core::client::rest::RefetchedInstruments<double>;
    const std::shared_ptr<Multipliers>& contract_multipliers() const { return multipliers_; }
    const std::shared_ptr<const MarketRest>& rest_client() const { return rest_; }

private:
    Client(PrivateClient opened, std::shared_ptr<const MarketRest> rest, std::shared_ptr<Multipliers> multipliers)
        : PrivateClient(std::move(opened)), rest_(std::move(rest)), multipliers_(std::move(multipliers)) {}

    std::shared_ptr<const MarketRest> rest_;
    std::shared_ptr<Multipliers> multipliers_;
};

}  // namespace ri_vevizidav::gateio::ws::private_
