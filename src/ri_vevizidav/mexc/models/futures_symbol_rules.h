#pragma once

// The unified symbol-information table of a futures contract list, one entry per contract under MEXC's contract
// symbol (BTC_USDT; a later record of the same symbol replaces an earlier one), for both futures markets alike:
// the pair of the base and quote coins, quantity precision from the contract size's decimals, price precision and
// tick from the price unit, the contract size as quanto multiplier, no bounds on an order's value (amounts from 0 to
// the largest double: MEXC sets none). What sets the markets apart is the unit of an order's quantity, in which
// `min_vol` to `max_vol` contracts bound it (`QuantityBounds`). Fails for a contract size or price unit that has no
// decimal count.

#include <cstdint>
#include <expected>
#include <vector>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/mexc/models/contract.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::mexc::models::futures {

using binance::models::SymbolInfoMap;

enum class QuantityBounds : std::uint8_t {
    ContractSize,  // in coins: `min_vol` to `max_vol` times the contract size (USDT-margined)
    Volume,        // in contracts: `min_vol` to `max_vol` (coin-margined)
};

std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<SymbolInfoResult>& contracts, zq_core::domain::Exchange exchange, QuantityBounds bounds);

}  // namespace ri_vevizidav::mexc::models::futures
