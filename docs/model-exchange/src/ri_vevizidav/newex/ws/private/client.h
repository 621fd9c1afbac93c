#pragma once

// The private WebSocket client of a Newex market: the kit's private client (zq_core/client/ws/private_client.h),
// logged in with the account's key. The exchange's own: the address, builder and symbol load its `create` hands the
// kit's `open_client`. Its listeners (order_listener.h, unified_listener.h) hold topics on it.
//
//     auto client = co_await Client::create(linear_private, std::move(settings), key, secret, std::nullopt,
//                                           Environment::Mainnet, cache);
//     auto positions = co_await start_position_stream(*client);

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/newex/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"

namespace ri_vevizidav::newex::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

// "wss://" + the environment's stream host and path (Demo is refused before anything connects).
std::expected<std::string, zq_core::domain::GeneralError> private_stream_address(
    const PrivateMarket& market, zq_core::domain::Environment environment);

class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or "newex-linear-websocket-private". The market's symbols are `market_symbols` when
    // the caller holds them, else loaded through the market's REST client after connecting.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(
        const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
        std::optional<std::string> client_id, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache, std::optional<SymbolInfoMap> market_symbols = std::nullopt);

private:
    friend PrivateClient;
    explicit Client(PrivateClient opened) : PrivateClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::newex::ws::private_
