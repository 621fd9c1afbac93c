#pragma once

// A market's instrument list ("/v5/market/instruments-info"; for copy trading its symbol list), loaded whole when a
// client is built and kept in the shared cache, so that one environment fetches it once. The list is read page by page,
// following "nextPageCursor" until it is empty; a repeated cursor or more than max_instrument_pages pages fail. A
// cached text that does not read is fetched again and replaced; a list is stored only after the market's conversion of
// it succeeded.

#include <cstddef>
#include <optional>
#include <string>

#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"

namespace ri_vevizidav::bybit::rest {

inline constexpr std::size_t max_instrument_pages = 100;

// The query of one instrument request: "category", "symbol" when given, and of the extra parameters
// "baseCoin", "cursor" and "limit" (1 to 50, sent as given); other keys are ignored.
Result<QueryParams> instrument_query(const Market& market, const std::optional<std::string>& symbol,
                                     const std::optional<ExtraParams>& extra_params);

// One page of instruments for `params`, and the cursor of the next page (none on the last).
template <class List>
struct InstrumentPage {
    List list;
    std::optional<std::string> next_page_cursor;
};
template <class List>
Task<InstrumentPage<List>> get_instrument_page(const Connection& connection, QueryParams params);

// The one page the query of `symbol` and `extra_params` asks for.
template <class List>
Task<List> get_symbol_info(const Connection& connection, std::optional<std::string> symbol,
                           std::optional<ExtraParams> extra_params);

// The copy-trading symbols ("/contract/v3/public/copytrading/symbol/list", no query, one answer).
Task<models::CopyTradeSymbolList> get_copy_trade_symbols(const Connection& connection);

// What a market client is built from: its connection, its id and its instruments.
template <class List>
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, List>;

// The connection (open_connection) and the whole instrument list from the cache, or from Bybit (stored in the cache
// once its conversion succeeded): the shared instrument cache (zq_core/client/rest/instrument_cache.h), a cached list
// that does not convert failing.
template <class List>
Task<OpenedMarket<List>> open_market(const Market& market, std::string api_key, std::string api_secret,
                                     zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                     std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                     ClientSettings settings);

}  // namespace ri_vevizidav::bybit::rest
