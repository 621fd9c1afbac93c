#pragma once

// What the system knows of one Exchange value, as one row of data: its names (the debug form, the display and JSON
// form, every text read as it), the kind of market, how a currency pair is written for it and the depths of its
// order book. Each exchange keeps the rows of its markets, and the constants that name them, in its own header
// (zq_core/domain/exchanges/<exchange>.h), so that a unit naming one exchange's markets sees only that header;
// zq_core/domain/exchange_list.h gathers them all, for the few units that need the whole list.
//
//     inline constexpr Exchange GmexSpot{35};
//     inline constexpr ExchangeRow gmex_rows[] = {
//         {json::variant(GmexSpot, "GmexSpot").reads("GMEX_SPOT", "GmexSpot", "gmex_spot").displays("gmex_spot"),
//          MarketKind::Spot, SymbolForm::Slashed, {}, "not implemented: GmexSpot doest not have order book"},
//     };

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/json/enumeration.h"
#include "zq_core/domain/exchange.h"

namespace zq_core::domain {

// At most one of spot, linear and inverse; options, spot margin, copy trading and the future-spread venue are none.
enum class MarketKind : std::uint8_t { None, Spot, Linear, Inverse };

// A currency pair (base BTC, quote USDT) as the market names its instrument.
enum class SymbolForm : std::uint8_t {
    Joined,           // BTCUSDT
    Dashed,           // BTC-USDT
    Underscored,      // BTC_USDT
    Slashed,          // BTC/USDT
    DashedSwap,       // BTC-USDT-SWAP
    JoinedPerpetual,  // BTCUSDT, and BTCUSD_PERP for the quote USD
    XbtContract,      // XBTUSDTM: BTC written XBT, and "M" after the quote USD or USDT
};

struct ExchangeRow {
    // The value, its name (the debug form, listed in the "unknown variant" text), every text read as it and its
    // display and JSON form.
    platform::json::EnumVariant<Exchange> names;
    MarketKind kind;
    SymbolForm symbol_form;
    // The order book's depths in ascending order.
    std::span<const std::uint64_t> depths;
    // The refusal of a market without an order book; empty: it has one.
    std::string_view no_order_book = {};
};

// The row of a value (of the default value for a number no row has).
const ExchangeRow& exchange_row(Exchange exchange);

}  // namespace zq_core::domain
