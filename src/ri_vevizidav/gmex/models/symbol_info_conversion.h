#pragma once

// Gmex's markets in unified form: the pair of "pair_name" (base before "/", quote after it), the market's own
// precisions, tick size and minimum quantity, no maximum, and a minimum amount of minimum quantity × last price.

#include <expected>

#include "ri_vevizidav/gmex/models/market_list.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::gmex::models {

std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& market);

// Every market under its "pair_name" (a later entry replaces an earlier one); a "pair_name" without "/" fails
// with the pair's error.
std::expected<zq_core::client::rest::UnifiedSymbolTable, zq_core::domain::GeneralError> unified_symbol_table(
    const MarketList& markets);

}  // namespace ri_vevizidav::gmex::models
