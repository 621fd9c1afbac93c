#pragma once

// The unified symbol-information table of the spot exchange information, one entry per symbol under MEXC's
// symbol (BTCUSDT; a later record of the same symbol replaces an earlier one): the pair of the base and quote
// assets, quantity precision from `base_size_precision`'s decimals, price precision `quote_asset_precision` (its
// low 8 bits) with the tick 10^-precision, quantities from `base_size_precision` without upper bound, amounts
// within the market-order bounds. Fails for a `base_size_precision` that has no decimal count.

#include <expected>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/mexc/models/exchange_info.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::mexc::models {

using binance::models::SymbolInfoMap;

std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(const SymbolInfoResult& result);

}  // namespace ri_vevizidav::mexc::models
