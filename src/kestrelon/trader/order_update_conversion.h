#pragma once

// An order record of Bybit's private stream as the unified order update the traders work with.

#include <expected>
#include <string>
#include <unordered_map>

#include "bybit/ws/models/order.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_order.h"

namespace kestrelon::trader {

// Symbol information by the market's own symbol text ("BTCUSDT", "BTCUSD", "BTC-29DEC23-40000-C").
using SymbolInfoByName = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;
using SymbolInfoByPair = std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo>;

// The update of one order record. The symbol information is the entry of the record's "symbol" in `by_name`;
// failing that, that of the pair split at "USDT" in `by_pair`. The price is the average fill price when above
// zero, else the order price; a spot market buy's quantity (quote currency) becomes base units at that price,
// cut to the symbol's quantity precision; an option's pair is its base and the option name (5JAN24-40000-P).
// Fails, naming why, for a record without symbol information, an UNKNOWN order type, a position index above 2,
// a category other than spot, linear, inverse or option, an option without option data, or a spot market buy
// without a price.
std::expected<zq_core::domain::UnifiedOrderUpdate, zq_core::domain::GeneralError> to_order_update(
    const bybit::ws::models::Order& order, const SymbolInfoByName& by_name, const SymbolInfoByPair& by_pair);

}  // namespace kestrelon::trader
