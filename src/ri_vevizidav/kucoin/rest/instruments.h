#pragma once

// A market's symbol list (GET "/api/v2/symbols"), loaded whole when a client is built and kept in the shared cache
// under the market's own key (the spot and the spot-margin clients each keep theirs, each with its Exchange value in
// the unified rules): the shared instrument cache (zq_core/client/rest/instrument_cache.h), where a cached text
// that does not read is fetched again and replaced, and a fetched list is stored once its conversion passed.

#include "ri_vevizidav/kucoin/models/conversion.h"
#include "ri_vevizidav/kucoin/models/symbol.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/domain/cache.h"

namespace ri_vevizidav::kucoin {

// The symbol list ("Unable to parse symbol info result: ..." when it does not read).
Task<models::SymbolList> get_symbol_info(const Connection& connection);

// What a market client is built from: its connection, its id and its symbol list.
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::SymbolList>;

// The connection (open_connection) and the symbol list, from the cache or from KuCoin.
Task<OpenedMarket> open_market(const Market& market, zq_core::domain::SharedCache cache, AccountSetup account);

}  // namespace ri_vevizidav::kucoin
