#pragma once

// An order record of Bybit's private order stream as the unified order update the traders work with.

#include <expected>
#include <optional>
#include <unordered_map>

#include "ri_vevizidav/bybit/models/stream_execution.h"
#include "ri_vevizidav/bybit/models/stream_order.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_update.h"

namespace ri_vevizidav::bybit::models {

// A caller's symbol information by pair.
using SymbolInfoByPair = std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo>;

// The fill of one execution record of `market`'s stream (symbol found as for to_order_update); none for an
// execution that fills no order (a funding payment, a settlement). A spot market buy's execution tells its order in
// the base coin (order_in_base_coin, spot_market_buy.h). Fails, naming why, for a record of another
// market, without symbol information or without a time.
std::expected<std::optional<zq_core::domain::UnifiedFill>, zq_core::domain::GeneralError> to_fill(
    const StreamExecution& execution, zq_core::domain::Exchange market, const SymbolInfoMap& symbols,
    const SymbolInfoByPair& own_symbols = {});

// The update of one order record of `market`'s order stream. A record without a category is of that market; one
// of another category ("spot" on the linear stream) fails, as its order is not the market's, whatever its symbol
// names ("a spot order on the bybit_linear order stream"). The symbol information is the entry of the record's
// "symbol" in `symbols` (the market's whole list, by Bybit's own names: "BTCUSDT", "BTCUSD",
// "BTC-29DEC23-40000-C"); failing that, the entry in `own_symbols` of the pair the symbol splits into at "USDT"
// (BTCUSDT: BTC/USDT). The price is the average fill price when above zero, else the order price; the filled value
// is "cumExecValue", none where the record has none (the trader then prices the fill by the average price); a spot
// market buy's quantity (an amount of the quote coin) becomes base units (spot_market_buy.h: what it bought once it
// has ended, else also what the rest buys at that price or the last price as it was created);
// an option's pair is its base and the option name (5JAN24-40000-P). An exit Bybit made of another order's fill or
// of a position carries its kind and its parent in `exit_of`, read as the REST records read it (exit_of,
// order_conversion.h). Fails, naming why, also for a record without symbol information, an UNKNOWN order type, a
// position index above 2, a category other than spot, linear, inverse or option, an option without option data, or
// a spot market buy without a price.
std::expected<zq_core::domain::UnifiedOrderUpdate, zq_core::domain::GeneralError> to_order_update(
    const StreamOrder& order, zq_core::domain::Exchange market, const SymbolInfoMap& symbols,
    const SymbolInfoByPair& own_symbols = {});

}  // namespace ri_vevizidav::bybit::models
