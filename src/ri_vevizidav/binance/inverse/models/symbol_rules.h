#pragma once

// The trading rules of COIN-M symbols: the limits a symbol's filters give (the last filter of a kind wins, unknown
// kinds are passed over), and the unified symbol-information table built from the exchange information.

#include <expected>

#include "ri_vevizidav/binance/inverse/models/exchange_info.h"
#include "ri_vevizidav/binance/models/futures_symbol_rules.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance::inverse::models {

using SymbolLimits = binance::models::FuturesSymbolLimits;

SymbolLimits symbol_limits(const SymbolData& data);

// One BinanceInverse entry per symbol (a later record of the same symbol replaces an earlier one): the pair from
// the base and quote assets, price precision from the tick size, quantity precision from the LOT_SIZE step,
// quantity bounds from MARKET_LOT_SIZE (else LOT_SIZE), the amount bounds equal to them, the contract size as
// quanto multiplier. Fails on the first symbol without LOT_SIZE ("Unable to find 'minQty' in SymbolFilters") or
// PRICE_FILTER ("Unable to find 'minPrice' in SymbolFilters"), or whose tick or step size has no decimal count
// ("Invalid tickSize of <symbol>: ...", "Invalid stepSize of <symbol>: ...").
std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& result);

}  // namespace ri_vevizidav::binance::inverse::models
