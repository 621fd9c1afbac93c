#pragma once

// One market's signed REST connection to MEXC: Binance's (binance/rest/connection.h: the REST client with the
// "X-MBX-APIKEY" headers and the shared error hook, the host, the prepared signing key of the query), opened for a
// MEXC market row: MEXC's host, client id, cache key and headers builder ("HeadersBuilderMexc").
//
//     auto opened = open_connection(spot_market, key, secret, environment, client_id, recv_window, cache,
//                                   settings);

#include <cstdint>
#include <optional>
#include <string>

#include "ri_vevizidav/binance/rest/connection.h"
#include "ri_vevizidav/mexc/error_handler.h"
#include "ri_vevizidav/mexc/headers_builder.h"
#include "ri_vevizidav/mexc/rest/market.h"

namespace ri_vevizidav::mexc {

using binance::Connection;
using binance::HttpMethod;
using binance::OpenedConnection;
using binance::QueryParams;
using binance::reason_cut;
using binance::RestClient;
using binance::Result;
using binance::Signing;
using binance::Task;

using binance::open_connection;

}  // namespace ri_vevizidav::mexc

extern template ri_vevizidav::binance::Result<ri_vevizidav::binance::OpenedConnection>
ri_vevizidav::binance::open_connection<ri_vevizidav::mexc::ApiType>(
    const BasicMarketRow<ri_vevizidav::mexc::ApiType>& market, std::string api_key, std::string api_secret,
    zq_core::domain::Environment environment, std::optional<std::string> client_id,
    std::optional<std::uint64_t> recv_window, const zq_core::domain::SharedCache& cache, ClientSettings settings);
