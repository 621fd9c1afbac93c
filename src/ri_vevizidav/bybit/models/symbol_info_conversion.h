#pragma once

// Bybit instrument lists as the unified symbol table every Bybit client keeps: Bybit's instrument name (as
// Bybit sends it) to its unified symbol information.

#include <expected>
#include <string>
#include <unordered_map>

#include "ri_vevizidav/bybit/models/copy_trade.h"
#include "ri_vevizidav/bybit/models/instrument.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::bybit::models {

using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// Category "linear" gives BybitLinear entries, "inverse" BybitInverse; any other fails with
// "Unknown category: " + the category. Quantity precision from the minimum order quantity; amounts 1.0 to the
// largest finite value. A later entry of the same symbol replaces an earlier one.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const GetFuturesSymbolResult& result);
// BybitSpot entries (also for the spot-margin client): quantity precision from the base precision, amounts from
// Bybit's order-amount limits.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(const GetSpotSymbolResult& result);
// The copy-trading symbols: BybitLinear entries (the contracts they trade), quantity precision from the minimum
// order quantity, amounts 1.0 to the largest finite value.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(const CopyTradeSymbolList& result);
// BybitOption entries with their option details; the first entry that fails fails the whole list.
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(const GetOptionSymbolResult& result);

std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified(
    const GetFuturesSymbolData& data, zq_core::domain::Exchange exchange);
std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified(
    const GetSpotSymbolData& data);
// The strike is the third "-"-separated piece of the symbol ("Failed to extract option info from symbol " +
// symbol when there are fewer than four pieces), the type Call for "call" in any case and Put otherwise, the
// delivery time the entry's millisecond count.
std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified(
    const GetOptionSymbolData& data);

}  // namespace ri_vevizidav::bybit::models
