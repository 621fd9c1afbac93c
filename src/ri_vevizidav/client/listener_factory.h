#pragma once

// Builds the private position or wallet listener of an account's market, selected by the variant of its
// credentials, and hands it out behind UnifiedPositionListener or UnifiedWalletListener. The market's client
// connects its private stream before it is handed out; one call makes one client and one connection and never
// retries (reconnecting is the client's, by `reconnect_config`). The other arguments go to the client as they
// are. A market without the requested listener fails with WsError `Unknown` and connects nothing:
//   positions: spot and spot-margin markets "Spot market does not support position listener"; BybitCopyTrade,
//              Zoomex, Bitmart and MEXC futures "This exchange is has no support yet";
//   wallet:    every market but Bybit spot, linear, inverse and option, KuCoin spot and Gate.io linear
//              "This exchange is has no support yet".
// The markets that will have a listener but whose private client is not built yet fail with
// "<Market> has no position listener yet" / "<Market> has no wallet listener yet".
//
//     auto listener = co_await create_wallet_listener(credentials, std::nullopt, WsRetryConfig{},
//                                                     default_reconnect_options(), HeartbeatConfig{}, cache);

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

namespace ri_vevizidav::client {

using zq_core::client::ws::HeartbeatConfig;
using zq_core::client::ws::WsError;
using zq_core::client::ws::WsReconnectConfig;
using zq_core::client::ws::WsRetryConfig;

// `client_id` absent: the market client's own default id. `heartbeat_config` absent: no heartbeat.
boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedPositionListener>, WsError>> create_position_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id, WsRetryConfig retry_config,
    WsReconnectConfig reconnect_config, std::optional<HeartbeatConfig> heartbeat_config,
    zq_core::domain::SharedCache cache);

boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedWalletListener>, WsError>> create_wallet_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id, WsRetryConfig retry_config,
    WsReconnectConfig reconnect_config, std::optional<HeartbeatConfig> heartbeat_config,
    zq_core::domain::SharedCache cache);

}  // namespace ri_vevizidav::client
