#pragma once

// One market's signed REST connection to Bybit v5: the shared market connection (REST client with Bybit's signer
// and error hook, host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h) and the
// market's rules. Every request of the Bybit market clients goes through the shared connection's `get` and `post`:
// the address is built from the host, the path and the query (encoded, signed as sent), the raw answer is logged
// at debug level, and failures become general errors. Headers beside Bybit's own (the broker's "Referer") go as a
// POST's `extra`.
//
//     auto opened = open_connection(rest::linear_market, key, secret, environment, client_id, recv_window, cache,
//                                   settings);
//     auto reply = co_await opened->connection.get("/v5/position/list", &params, "get_open_positions",
//                                                  "Get open positions");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::bybit::rest::RestClient>;

namespace ri_vevizidav::bybit::rest {

using zq_core::client::rest::read_body;
using zq_core::client::rest::RestResponse;

using Connection = zq_core::client::rest::RowConnection<RestClient, Market>;

// A market's connection, its client id and its instrument list's cache key
// (zq_core/client/rest/market_opening.h): the signer with receive window `recv_window` or the market's, the client
// id `client_id` or the market's default ("bybit-linear_v5"), the host the settings' or the environment's (Demo is
// refused).
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form (100, 0.001).
std::string float_text(double value);

}  // namespace ri_vevizidav::bybit::rest
