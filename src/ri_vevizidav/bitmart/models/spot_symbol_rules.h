#pragma once

// The unified symbol-information table of the spot symbol details, one entry per symbol under Bitmart's symbol
// (BTC_USDT; a later record of the same symbol replaces an earlier one): the pair of the base and quote assets,
// quantity precision the decimals of `base_min_size`, price precision the decimals of `quote_increment`, which is
// also the tick; quantities from `base_min_size`, amounts from `min_buy_amount`, neither with an upper bound.
// A symbol whose `base_min_size` or `quote_increment` has no decimal form ("INF") is left out, with a WARN line
// naming it under `log_target`.

#include <string_view>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/bitmart/models/spot_symbol.h"

namespace ri_vevizidav::bitmart::models::spot {

using binance::models::SymbolInfoMap;

// Whether the symbol's steps have a decimal form (the table's entries, and the records a client keeps).
bool has_decimal_steps(const SymbolInfoResult& symbol);

SymbolInfoMap to_unified_symbol_info(const SymbolInfoResponse& response, std::string_view log_target);

}  // namespace ri_vevizidav::bitmart::models::spot
