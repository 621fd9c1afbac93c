#pragma once

// One market's signed REST connection to Bitmart: Binance's (binance/rest/connection.h: the REST client with the
// "X-MBX-APIKEY" headers and the shared error hook, the host, the prepared signing key of the query: "timestamp"
// among the sorted parameters, "signature" last, keys and values percent-encoded and signed as sent), opened for a
// Bitmart market row: Bitmart's host, client id, cache key and headers builder ("HeadersBuilderBitmart").
//
//     auto opened = open_connection(spot_market, key, secret, environment, client_id, recv_window, cache,
//                                   settings);

#include <cstdint>
#include <optional>
#include <string>

#include "ri_vevizidav/binance/rest/connection.h"
#include "ri_vevizidav/bitmart/error_handler.h"
#include "ri_vevizidav/bitmart/headers_builder.h"
#include "ri_vevizidav/bitmart/rest/market.h"

namespace ri_vevizidav::bitmart {

using binance::Connection;
using binance::HttpMethod;
using binance::OpenedConnection;
using binance::QueryParams;
using binance::RestClient;
using binance::Result;
using binance::Signing;
using binance::Task;

using binance::open_connection;

}  // namespace ri_vevizidav::bitmart

extern template ri_vevizidav::binance::Result<ri_vevizidav::binance::OpenedConnection>
ri_vevizidav::binance::open_connection<ri_vevizidav::bitmart::ApiType>(
    const BasicMarketRow<ri_vevizidav::bitmart::ApiType>& market, std::string api_key, std::string api_secret,
    zq_core::domain::Environment environment, std::optional<std::string> client_id,
    std::optional<std::uint64_t> recv_window, const zq_core::domain::SharedCache& cache, ClientSettings settings);
