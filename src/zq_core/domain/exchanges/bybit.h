/*
 * Supplies the compile-time rows of Bybit's six markets, among them the system's default market
 * and one without an order book. The market list gathers the rows by position, and lookups by
 * value or text then work from the gathered copy.
 */
#pragma once

// Bybit's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange BybitSpot{4};
// Must stay equal to kDefaultExchange, which an assertion in exchange.cpp checks; a number without
// a row also falls back to this market.
inline constexpr Exchange BybitLinear{5};
inline constexpr Exchange BybitOption{6};
inline constexpr Exchange BybitCopyTrade{7};
inline constexpr Exchange BybitInverse{8};
inline constexpr Exchange BybitSpotMargin{24};

// Spot and spot margin share these depths, while linear and inverse share the longer list below.
inline constexpr std::uint64_t bybit_spot_depths[] = {1, 50};
inline constexpr std::uint64_t bybit_futures_depths[] = {1, 50, 200, 500};
inline constexpr std::uint64_t bybit_option_depths[] = {25, 100};

// Copy trade pairs empty depths with a refusal text, and that text is what makes order_book_depths
// return an error. It also reads the extra spellings "BYBIT_COPYTRADE" and "bybit_copytrade", yet
// is written in one form: "bybit_copytrade" read in comes out as "bybit_copy_trade".
inline constexpr ExchangeRow bybit_rows[] = {
    {platform::json::variant(BybitSpot, "BybitSpot")
         .reads("BYBIT_SPOT", "BybitSpot", "bybit_spot")
         .displays("bybit_spot"),
     MarketKind::Spot, SymbolForm::Joined, bybit_spot_depths},
    {platform::json::variant(BybitLinear, "BybitLinear")
         .reads("BYBIT_LINEAR", "BybitLinear", "bybit_linear")
         .displays("bybit_linear"),
     MarketKind::Linear, SymbolForm::Joined, bybit_futures_depths},
    {platform::json::variant(BybitOption, "BybitOption")
         .reads("BYBIT_OPTION", "BybitOption", "bybit_option")
         .displays("bybit_option"),
     MarketKind::None, SymbolForm::Dashed, bybit_option_depths},
    {platform::json::variant(BybitCopyTrade, "BybitCopyTrade")
         .reads("BYBIT_COPYTRADE", "BYBIT_COPY_TRADE", "BybitCopyTrade", "bybit_copy_trade", "bybit_copytrade")
         .displays("bybit_copy_trade"),
     MarketKind::None,
     SymbolForm::Joined,
     {},
     "not implemented: Bybit copy trade does not have order book"},
    {platform::json::variant(BybitInverse, "BybitInverse")
         .reads("BYBIT_INVERSE", "BybitInverse", "bybit_inverse")
         .displays("bybit_inverse"),
     MarketKind::Inverse, SymbolForm::Joined, bybit_futures_depths},
    {platform::json::variant(BybitSpotMargin, "BybitSpotMargin")
         .reads("BYBIT_SPOT_MARGIN", "BybitSpotMargin", "bybit_spot_margin")
         .displays("bybit_spot_margin"),
     MarketKind::None, SymbolForm::Joined, bybit_spot_depths},
};

}  // namespace zq_core::domain::exchanges
