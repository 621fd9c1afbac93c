#pragma once

// The Gate.io futures markets as rows of data: what names each market to its construction (its API type for the
// host, the default client id and the cache key; its Exchange value; its log target), the settle currency its paths
// and bodies name, and what it offers. The futures client (futures_client.h) and the operations (operations.h) read
// the row they are given; each market's client names its own.

#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/gateio/endpoints.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::gateio {

using zq_core::domain::GeneralError;

template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<MarketErrorHook, HeadersBuilderGateIo>;

// Settings beside the account: transport limits, and a host that replaces the environment's futures host.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

// The cache key of a futures contract list ends in it (the key names the host and the market before it).
inline constexpr std::string_view futures_cache_suffix = "symbol_info";

struct FuturesMarket {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view settle;  // "usdt": the paths' "/api/v4/futures/<settle>" and the orders' "settle"
    std::string_view target;  // the client's log target
    // Stop orders go out as price-triggered orders ("/price_orders"); false: refused before sending.
    bool trigger_orders;
    // Several orders in one request ("/batch_orders"); false: "<Exchange> has yet to implement place_batch_order".
    bool batch_orders;
    // Orders amended ("PUT /orders/<id>"); false: "<Exchange> does not support replace_order".
    bool amendments;
    // A contract's orders cancelled at once ("DELETE /orders"); false: "<Exchange> has yet to implement
    // cancel_all_orders".
    bool cancel_all;
    // Positions listed ("/positions"); false: "<exchange> API does not support get open positions yet!".
    bool positions;
};

// "/api/v4/futures/<settle>" + `rest`.
inline std::string futures_path(const FuturesMarket& market, std::string_view rest) {
    std::string path = "/api/v4/futures/";
    path.append(market.settle).append(rest);
    return path;
}

inline constexpr FuturesMarket linear_market{
    .api_type = ApiType::LinearContract,
    .exchange = zq_core::domain::Exchange::GateIoLinear,
    .settle = "usdt",
    .target = "ri_vevizidav::gateio::linear::rest::client",
    .trigger_orders = true,
    .batch_orders = true,
    .amendments = true,
    .cancel_all = true,
    .positions = true,
};

}  // namespace ri_vevizidav::gateio
