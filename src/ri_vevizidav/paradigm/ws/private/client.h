#pragma once

// The private WebSocket client of Paradigm's future-spread market: the private-stream client
// (zq_core/client/ws/private_client.h) over Paradigm's stream, opened with the account's key in the address. The
// framework keeps it alive with the heartbeat (the first frame of every connection and every keep-alive) and opens
// it again after a drop. It subscribes nothing and loads no symbols; its position stream ends at once
// (unified_listener.h).
//
//     auto client = co_await Client::create(std::move(settings), key, std::nullopt, Environment::Mainnet);
//
// `endpoint()` (the base address and debug form) shows the address with "***" for the key, which alone opens the
// stream; the builder inside the connection holds the real one.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/paradigm/ws/private/market.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/private_client.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/environment.h"

namespace ri_vevizidav::paradigm::ws::private_ {

using zq_core::client::ws::StreamSettings;
using zq_core::client::ws::WsError;

class Client : public zq_core::client::ws::PrivateClient<PrivateMarket> {
public:
    // Client id: `client_id`, or "paradigm-future_spread_dashboard-websocket-private". Fails with `Unknown` for
    // Demo, `WebsocketClient` when the first connection fails.
    static boost::asio::awaitable<std::expected<Client, WsError>> create(const PrivateMarket& market,
                                                                         StreamSettings settings, std::string api_key,
                                                                         std::optional<std::string> client_id,
                                                                         zq_core::domain::Environment environment);

private:
    friend PrivateClient;
    explicit Client(PrivateClient opened) : PrivateClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::paradigm::ws::private_
