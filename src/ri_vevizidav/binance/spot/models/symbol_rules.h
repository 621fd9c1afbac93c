#pragma once

// The trading rules of spot symbols, for the spot and the margin market alike: the limits a symbol's filters give
// (the last filter of a kind wins, other kinds are passed over), and the unified symbol-information table.

#include <expected>
#include <optional>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/spot/models/exchange_info.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance::spot::models {

struct SymbolLimits {
    std::optional<PriceFilter> price;         // PRICE_FILTER
    std::optional<LotSize> lot;               // LOT_SIZE
    std::optional<MarketLotSize> market_lot;  // MARKET_LOT_SIZE
    std::optional<Notional> notional;         // NOTIONAL (MIN_NOTIONAL is not read)
};

SymbolLimits symbol_limits(const SymbolData& data);

// One entry per symbol, tagged with `exchange` (a later record of the same symbol replaces an earlier one): the
// pair from the base and quote assets, price precision from the tick size, quantity precision from the LOT_SIZE
// step, quantity bounds from LOT_SIZE (MARKET_LOT_SIZE bounds market orders only, and often has minQty 0),
// amount bounds from NOTIONAL, else 1 and the largest finite value. Fails on the first symbol without LOT_SIZE
// ("Unable to find 'minQty' in SymbolFilters") or PRICE_FILTER ("Unable to find 'minPrice' in SymbolFilters"),
// or whose tick or step size has no decimal count.
std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& result, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::binance::spot::models
