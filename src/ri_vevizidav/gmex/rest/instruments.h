#pragma once

// Gmex's market list ("/api/open/exchange/getMarketList", one GET), loaded whole when a client is built and kept in
// the shared cache, so that one environment fetches it once (zq_core/client/rest/instrument_cache.h). The answer's
// "code" and "message" are not judged; the markets of its first coin entry are the list, and an answer without a
// coin entry gives an empty list.

#include <optional>
#include <string>

#include "ri_vevizidav/gmex/models/market_list.h"
#include "ri_vevizidav/gmex/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"

namespace ri_vevizidav::gmex {

// The markets of the first coin entry; with `pair`, the query "symbol" = base and quote joined (BTCUSDT).
Task<models::MarketList> get_symbol_info(const Connection& connection,
                                         std::optional<zq_core::domain::CurrencyPair> pair);

// What a market client is built from: its connection, its id and its market list.
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::MarketList>;

// The connection (open_connection) and the market list, from the cache or from Gmex.
Task<OpenedMarket> open_market(const Market& market, std::string api_key, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, zq_core::domain::SharedCache cache,
                               ClientSettings settings);

}  // namespace ri_vevizidav::gmex
