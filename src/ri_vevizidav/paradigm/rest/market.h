#pragma once

// Paradigm's market table (one row: future spreads) and the types every Paradigm client shares: results, the REST
// client over Paradigm's signer and error hook, the settings beside the account.

#include <cstddef>
#include <expected>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/paradigm/endpoints.h"
#include "ri_vevizidav/paradigm/error_handler.h"
#include "ri_vevizidav/paradigm/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::paradigm {

using zq_core::domain::GeneralError;

template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeaderBuilderParadigm>;

// Settings beside the account: transport limits, and a host that replaces the environment's.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

struct Market {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;    // of the raw answers and the strategy list
    std::string_view cache_suffix;  // the strategy list's cache key ends in it
    std::size_t max_pages;          // of one paged list; a longer list fails
};

inline constexpr Market future_spread_market{
    ApiType::FutureSpreadDashboard, zq_core::domain::exchanges::ParadigmFutureSpreadDashboard,
    "ri_vevizidav::paradigm::future_spread_dashboard::rest::client", "strategies", 1000};

}  // namespace ri_vevizidav::paradigm
