/*
 * Describes Binance's five markets as compile-time data, which the market list gathers with the
 * other exchanges' rows and the lookups then read. Each constant fixes a market's position, and
 * its row ties that position to texts, kind, symbol form and depths.
 */
#pragma once

// Binance's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange BinanceSpot{0};
inline constexpr Exchange BinanceLinear{1};
inline constexpr Exchange BinanceInverse{2};
inline constexpr Exchange BinanceOption{3};
// The numbers are positions in the list of all exchanges, so they need not be consecutive here: 4
// to 8 belong to Bybit.
inline constexpr Exchange BinanceSpotMargin{23};

// The rows hold spans over these arrays, not copies, so the arrays must outlive the rows; at
// namespace scope they last for the whole program.
inline constexpr std::uint64_t binance_depths[] = {5, 10, 20};
inline constexpr std::uint64_t binance_option_depths[] = {10, 20, 50, 100};

// Row order is free, since gathering places each row by its value. The written form is also among
// the read forms, so written JSON reads back. Spot margin has kind None, so is_spot is false for
// it.
inline constexpr ExchangeRow binance_rows[] = {
    {platform::json::variant(BinanceSpot, "BinanceSpot")
         .reads("BINANCE_SPOT", "BinanceSpot", "binance_spot")
         .displays("binance_spot"),
     MarketKind::Spot, SymbolForm::Joined, binance_depths},
    {platform::json::variant(BinanceLinear, "BinanceLinear")
         .reads("BINANCE_LINEAR", "BinanceLinear", "binance_linear")
         .displays("binance_linear"),
     MarketKind::Linear, SymbolForm::Joined, binance_depths},
    {platform::json::variant(BinanceInverse, "BinanceInverse")
         .reads("BINANCE_INVERSE", "BinanceInverse", "binance_inverse")
         .displays("binance_inverse"),
     MarketKind::Inverse, SymbolForm::JoinedPerpetual, binance_depths},
    {platform::json::variant(BinanceOption, "BinanceOption")
         .reads("BINANCE_OPTION", "BinanceOption", "binance_option")
         .displays("binance_option"),
     MarketKind::None, SymbolForm::Dashed, binance_option_depths},
    {platform::json::variant(BinanceSpotMargin, "BinanceSpotMargin")
         .reads("BINANCE_SPOT_MARGIN", "BinanceSpotMargin", "binance_spot_margin")
         .displays("binance_spot_margin"),
     MarketKind::None, SymbolForm::Joined, binance_depths},
};

}  // namespace zq_core::domain::exchanges
