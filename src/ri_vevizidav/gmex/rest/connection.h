#pragma once

// The Gmex market's REST connection: the shared market connection (zq_core/client/rest/market_connection.h: its
// `get` and `post` address a request from the host, a path and the query, percent-encoded) with Gmex's key header
// and error hook, and the market's row. Bodies go out as their records write them, keys in declared order.
//
//     auto opened = open_connection(spot_market, key, environment, client_id, cache, settings);
//     auto reply = co_await opened->connection.post("/api/open/exchange/storeEntrust", body, "place_order", text);

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ri_vevizidav/gmex/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::gmex::RestClient>;

namespace ri_vevizidav::gmex {

using zq_core::client::rest::read_body;
using zq_core::client::rest::RestResponse;

using Connection = zq_core::client::rest::RowConnection<RestClient, Market>;

// The market's connection, its client id and its market list's cache key (zq_core/client/rest/market_opening.h):
// the key header, the client id `client_id` or "gmex-spot", the host the settings' or the environment's (Demo is
// refused).
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const Market& market, std::string api_key,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

}  // namespace ri_vevizidav::gmex
