#pragma once

// The arms of every exchange, the factories' only way to its markets. Each exchange defines its arms in one unit of
// this folder (bybit.cpp, binance.cpp, okx.cpp), the only unit that includes that exchange's headers: its REST arm
// picks the market client of the credentials' market and hands it out behind UnifiedRestClient, its listener arms
// the private stream client (listener_arm.h). An exchange added brings its unit, its block below and its rows in the
// tables of rest_client_factory.cpp and listener_factory.cpp (which also make its markets share its settings).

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

// Bybit (bybit.cpp): every market's REST client; the private client of spot, linear, inverse and option, and their
// order stream.
RestResult create_bybit_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                    zq_core::domain::SharedCache cache,
                                    zq_core::client::rest::MarketClientSettings settings);

// Paradigm (paradigm.cpp): the future-spread REST client; its private client, whose position stream ends at once.
RestResult create_paradigm_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                       zq_core::domain::SharedCache cache,
                                       zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_paradigm_position_listener(ListenerArgs args);
ListenerResult<UnifiedPositionListener> create_bybit_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_bybit_wallet_listener(ListenerArgs args);
ListenerResult<UnifiedOrderUpdateListener> create_bybit_order_update_listener(ListenerArgs args);

// Binance (binance.cpp): every market's REST client; the user-data stream client of the derivatives markets.
RestResult create_binance_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_binance_position_listener(ListenerArgs args);

// OKX (okx.cpp): every market's REST client; the private client of the swap and option markets.
RestResult create_okx_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                  zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_okx_position_listener(ListenerArgs args);

// MEXC (mexc.cpp): the spot, linear and inverse futures markets' REST clients.
RestResult create_mexc_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings);

// Bitmart (bitmart.cpp): the spot, linear and inverse futures markets' REST clients.
RestResult create_bitmart_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings);

// Gmex (gmex.cpp): the spot REST client.
RestResult create_gmex_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings);

// Gate.io (gateio.cpp): the USDT- and BTC-settled futures, options, spot and spot-margin REST clients; the private
// client of the futures and option markets, and the USDT-settled market's wallet listener.
RestResult create_gateio_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_gateio_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_gateio_wallet_listener(ListenerArgs args);

// KuCoin (kucoin.cpp): the spot, spot-margin, linear and inverse REST clients; the private clients of spot (wallet)
// and of the futures markets (positions).
RestResult create_kucoin_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_kucoin_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_kucoin_wallet_listener(ListenerArgs args);

// Zoomex (zoomex.cpp): the linear and inverse REST clients.
RestResult create_zoomex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);

}  // namespace ri_vevizidav::client
