#pragma once

// A market's instrument list ("/api/v5/public/instruments" of the market's "instType"), loaded whole when a client
// is built and kept in the shared cache (as OKX's answer envelope), so that the clients of one host fetch it once.
// With instrument families, one request per family, one after the other; their lists are kept as one (the first
// answer's code and message) once every family has answered, so a failing family stores nothing. The shared
// instrument cache (zq_core/client/rest/instrument_cache.h) reads it: a cached text that does not read is fetched
// again and replaced; a list is stored only after the market's conversion of it succeeded, and a cached list
// that does not convert fails the construction.

#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/response.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::okx {

// The market's conversion of its records to the unified table (models::to_unified_symbol_info, ...).
template <class Record>
using UnifiedConversion = Result<models::SymbolInfoMap> (*)(const std::vector<Record>&, zq_core::domain::Exchange);

template <class Record>
using LoadedInstruments = zq_core::client::rest::LoadedInstruments<models::Response<Record>>;

// The instrument list of the market's "instType" (of one instrument family, "instFamily", when one is given), read
// as records of `Record`; with the market's `logs_instrument_address`, the INFO event "Base url: <address>" before
// the request.
template <class Record>
Task<models::Response<Record>> get_symbol_info(const Connection& connection, const MarketSetup& market,
                                               std::string_view inst_family = {});

// What a market client is built from: its connection, its id and its instruments.
template <class Record>
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::Response<Record>>;

// The connection (open_connection) and the instrument list: from the cache, or from OKX (stored in the cache once
// `convert` passed).
template <class Record>
Task<OpenedMarket<Record>> open_market(const MarketSetup& market, UnifiedConversion<Record> convert,
                                       zq_core::domain::SharedCache cache, AccountSetup account);

}  // namespace ri_vevizidav::okx
