/*
 * Builds compile-time data for three markets: each row ties an Exchange value to the texts it is
 * read from, the text it displays, its market kind, its symbol form and its depths.
 */
#pragma once

// MEXC's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange MexcSpot{32};
inline constexpr Exchange MexcLinear{33};
inline constexpr Exchange MexcInverse{34};

// One list serves all three rows, so a depth changed here changes for spot, linear and inverse
// alike.
inline constexpr std::uint64_t mexc_depths[] = {5, 10, 20};

// The symbol form follows the market: spot is Joined, both contract markets are Underscored.
inline constexpr ExchangeRow mexc_rows[] = {
    {platform::json::variant(MexcSpot, "MexcSpot").reads("MEXC_SPOT", "MexcSpot", "mexc_spot").displays("mexc_spot"),
     MarketKind::Spot, SymbolForm::Joined, mexc_depths},
    {platform::json::variant(MexcLinear, "MexcLinear")
         .reads("MEXC_LINEAR", "MexcLinear", "mexc_linear")
         .displays("mexc_linear"),
     MarketKind::Linear, SymbolForm::Underscored, mexc_depths},
    {platform::json::variant(MexcInverse, "MexcInverse")
         .reads("MEXC_INVERSE", "MexcInverse", "mexc_inverse")
         .displays("mexc_inverse"),
     MarketKind::Inverse, SymbolForm::Underscored, mexc_depths},
};

}  // namespace zq_core::domain::exchanges
