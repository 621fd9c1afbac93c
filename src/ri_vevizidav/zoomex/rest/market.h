#pragma once

// The Zoomex markets as rows of data: what names each market to its construction (API type, Exchange value, log
// target of its client and raw answers) and the paths of its order endpoints. Both markets share the REST host,
// the symbol list ("/public/v1/symbols") and the wallet ("/private/v1/asset/wallet/balance").

#include <cstdint>
#include <expected>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/zoomex/endpoints.h"
#include "ri_vevizidav/zoomex/error_handler.h"
#include "ri_vevizidav/zoomex/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::zoomex::rest {

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderZoomex>;
// The limits of the REST client and a host replacing the environment's; the factory and the tests set them.
using ClientSettings = zq_core::client::rest::MarketClientSettings;
using ExtraParams = zq_core::domain::ExtraParams;

template <class T>
using Result = std::expected<T, zq_core::domain::GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

inline constexpr std::string_view symbols_path = "/public/v1/symbols";
inline constexpr std::string_view wallet_path = "/private/v1/asset/wallet/balance";
// The receive window of both markets when none is configured.
inline constexpr std::uint64_t default_recv_window = 1500;

struct Market {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;
    std::string_view create_path;  // POST
    std::string_view cancel_path;  // POST, parameters in the query
    std::string_view list_path;    // GET, the open orders

    // The key suffix of every Zoomex market's instrument list in the shared cache.
    static constexpr std::string_view cache_suffix = "symbol_info";
};

inline constexpr Market linear_market{ApiType::LinearContract,
                                      zq_core::domain::exchanges::ZoomexLinear,
                                      "ri_vevizidav::zoomex::linear::rest::client",
                                      "/private/v1/order/create/usdt",
                                      "/private/v1/order/cancel/usdt",
                                      "/private/v1/order/list/usdt"};
inline constexpr Market inverse_market{ApiType::InverseContract,
                                       zq_core::domain::exchanges::ZoomexInverse,
                                       "ri_vevizidav::zoomex::inverse::rest::client",
                                       "/private/v1/order/create/inverse",
                                       "/private/v1/order/cancel/inverse",
                                       "/private/v1/order/list/inverse"};

}  // namespace ri_vevizidav::zoomex::rest
