#pragma once

// The unified trading rules of Bitmart's futures contracts, one table per market from the one contract list, keyed
// by the contract's symbol ("BTCUSDT"), a later contract of the same symbol replacing an earlier one:
//
//     field                 linear (`BitmartLinear`)       inverse (`BitmartInverse`)
//     symbol                base_asset / quote_asset       same
//     quantity_precision    decimals of contract_size      same
//     price_precision       decimals of price_precision    same
//     tick_size             price_precision (a step)       same
//     min_qty               min_volume x contract_size     min_volume
//     max_qty               max_volume x contract_size     max_volume
//     min_amount            0 (no bound on an order's value) same
//     max_amount            no bound (largest double)      same
//     quanto_multiplier     contract_size                  same
//
// A contract whose contract size or price step has no decimal form (the text "INF") is left out, with a WARN line
// naming it under `log_target`. The balances of the futures accounts are Binance's USD-M conversion
// (binance/models/futures_account.h: one per asset, wallet and available balance, no margins).

#include <cstdint>
#include <string_view>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/bitmart/models/contract.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::bitmart::models::futures {

using binance::models::SymbolInfoMap;

// What bounds an order's quantity on a market (the table's min_qty and max_qty).
enum class QuantityBounds : std::uint8_t {
    ContractSize,  // in coins: the contract's minimum and maximum volume times its size (linear)
    Volume,        // in contracts: the contract's minimum and maximum volume (inverse)
};

// Whether the contract's steps have a decimal form (the table's entries, and the records a client keeps).
bool has_decimal_steps(const SymbolInfoResult& contract);

SymbolInfoMap to_unified_symbol_info(const SymbolInfoResultData& data, zq_core::domain::Exchange exchange,
                                     QuantityBounds bounds, std::string_view log_target);

}  // namespace ri_vevizidav::bitmart::models::futures
