#pragma once

// The Paradigm market's signed REST connection: the shared market connection (zq_core/client/rest/market_connection.h)
// with Paradigm's signer and error hook, and the market's row. Its `request` addresses a call from the host, a path
// and the query (percent-encoded, signed as sent); bodies are JSON objects, keys in ascending order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/paradigm/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::paradigm::RestClient>;

namespace ri_vevizidav::paradigm {

using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::read_body;
using zq_core::client::rest::RestResponse;

using Connection = zq_core::client::rest::RowConnection<RestClient, Market>;

// `prefix` + `id` as one path segment + `suffix`; an id that names no single resource (empty, "." or "..") is refused
// as "Invalid <what>: <id in debug form>" (zq_core/domain/sent_order_id.h).
Result<std::string> path_with_segment(std::string_view prefix, std::string_view id, std::string_view suffix,
                                      std::string_view what);

// The market's connection, its client id and its strategy list's cache key (zq_core/client/rest/market_opening.h):
// the signer (refusing a secret that is not Base64) with `recv_window` or 15000, the client id `client_id` or
// "paradigm-future_spread_dashboard", the host the settings' or the environment's (Demo is refused).
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string_view api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

}  // namespace ri_vevizidav::paradigm
