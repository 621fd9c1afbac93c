#pragma once

// Gmex's market table (one row: spot) and the types every Gmex client shares: results, the REST client over Gmex's
// error hook and key header, the settings beside the account.

#include <expected>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/gmex/endpoints.h"
#include "ri_vevizidav/gmex/error_handler.h"
#include "ri_vevizidav/gmex/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_id.h"

namespace ri_vevizidav::gmex {

using zq_core::domain::GeneralError;

template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderGmex>;

// Settings beside the account: transport limits, and a host that replaces the environment's.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

// Gmex takes a "client_order_id" with every order; one the caller did not give is made up by
// `ClientOrderId::generate`.
inline constexpr auto client_order_ids = zq_core::domain::MadeUpClientOrderId::Generated;

struct Market {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;    // of the raw answers
    std::string_view cache_suffix;  // the market list's cache key ends in it
};

inline constexpr Market spot_market{ApiType::Spot, zq_core::domain::exchanges::GmexSpot,
                                    "ri_vevizidav::gmex::spot::rest::client", "symbol_info"};

}  // namespace ri_vevizidav::gmex
