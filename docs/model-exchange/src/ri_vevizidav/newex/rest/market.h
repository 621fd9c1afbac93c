#pragma once

// Newex's market table (one row: linear) and the types its clients share. The exchange's own: the row's values;
// the row's shape is what the kit's construction reads (zq_core::client::rest::MarketRow). A second market is a
// second row, never an `if`.

#include <expected>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/newex/endpoints.h"
#include "ri_vevizidav/newex/error_handler.h"
#include "ri_vevizidav/newex/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/domain/exchanges/newex.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::newex {

using zq_core::domain::GeneralError;

template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderNewex>;
using ClientSettings = zq_core::client::rest::MarketClientSettings;

struct Market {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view log_target;    // of the raw answers
    std::string_view cache_suffix;  // the instrument list's cache key ends in it
};

inline constexpr Market linear_market{ApiType::Linear, zq_core::domain::exchanges::NewexLinear,
                                      "ri_vevizidav::newex::linear::rest::client", "instruments"};

}  // namespace ri_vevizidav::newex
