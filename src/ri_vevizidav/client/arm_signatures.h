#pragma once

// The signatures of every exchange's arms, the factories' only way to its markets. Each exchange defines its arms in
// one unit of this folder (bybit.cpp, binance.cpp, okx.cpp), the only unit that includes that exchange's headers: its
// REST arm picks the market client of the credentials' market and hands it out behind UnifiedRestClient, its
// listener arms the private stream client (listener_arm.h). It declares them in a header of its own
// (<exchange>_arms.h), included by its unit and by the factory files that dispatch to it: rest_client_factory.cpp
// and, with listeners, listener_factory.cpp, whose tables also make its markets share its settings. An exchange
// added changes nothing here.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/client/ws/reconnect_config.h"
#include "zq_core/client/ws/retry_config.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::client {

using zq_core::domain::GeneralError;

using RestResult = boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>>;

// The one creation signature of every market client: the account, the shared cache and its exchange's settings.
using RestArm = RestResult (*)(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                               zq_core::client::rest::MarketClientSettings settings);

// The arguments of a listener factory call, as the listener arms take them.
struct ListenerArgs {
    zq_core::domain::ExchangeCredentials credentials;
    std::optional<std::string> client_id;
    zq_core::client::ws::WsRetryConfig retry_config;
    zq_core::client::ws::WsReconnectConfig reconnect_config;
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config;
    zq_core::domain::SharedCache cache;
    // The order stream's only: what its consumer lends the reading of records.
    zq_core::domain::OrderStreamContext order_stream;
};

template <class Listener>
using ListenerArm = ListenerResult<Listener> (*)(ListenerArgs args);

}  // namespace ri_vevizidav::client
