#pragma once

// Builds the private stream of an account's market, selected by the variant of its credentials, connected and
// logged in, and hands it out as a position or wallet listener. Each call builds one client and one connection;
// retries and reconnection belong to the client (`retry_config`, `reconnect_config`). A failing construction
// returns the client's WsError unchanged; a market without a listener of the kind is refused with `Unknown`,
// nothing connected:
//   positions: spot and spot-margin markets "Spot market does not support position listener"; Paradigm's future
//              spreads "ParadigmFutureSpreadDashboard has no position stream: Paradigm's private stream carries no
//              positions"; Bybit copy trading, Zoomex, Bitmart and MEXC futures "This exchange has no support yet";
//   wallets:   every market but Bybit spot, linear, inverse and option, KuCoin spot and Gate.io USDT futures
//              "This exchange has no support yet";
//   a market its exchange's stream table lacks: "<Market> has no <its stream>" ("... has no Bybit private stream").
//
//     auto listener = co_await create_position_listener(credentials, std::nullopt, retry, reconnect,
//                                                       std::nullopt, cache);
//     auto positions = co_await (*listener)->unified_position_listener();   // QueueReceiver of lists

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/client/unified_listeners.h"
#include "zq_core/client/ws/reconnect_config.h"
#include "zq_core/client/ws/retry_config.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/order_stream_context.h"

namespace ri_vevizidav::client {

using zq_core::client::ws::WsError;

template <class Listener>
using ListenerResult = boost::asio::awaitable<std::expected<std::unique_ptr<Listener>, WsError>>;

ListenerResult<UnifiedPositionListener> create_position_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache);

// The account's order stream: Bybit spot, linear, inverse and option ("<market> has no order stream" for the
// others, nothing connected). The first connection is made and subscribed with the settings given; its
// refusal fails the call. `context`: what the consumer lends the reading of records (its log target, the market's
// symbols when it holds them, its own symbols).
ListenerResult<UnifiedOrderUpdateListener> create_order_update_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache,
    zq_core::domain::OrderStreamContext context = {});

// Whether the market has an order stream, a position stream, a wallet stream.
bool has_order_update_listener(zq_core::domain::Exchange exchange);
bool has_position_listener(zq_core::domain::Exchange exchange);
bool has_wallet_listener(zq_core::domain::Exchange exchange);

ListenerResult<UnifiedWalletListener> create_wallet_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache);

}  // namespace ri_vevizidav::client
