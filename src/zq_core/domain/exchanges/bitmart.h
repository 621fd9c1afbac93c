/*
 * Supplies the compile-time rows of Bitmart's four markets to the market list. The constants give
 * the positions, and the rows refer to one shared depth array.
 */
#pragma once

// Bitmart's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

// These four take the unbroken run 28 to 31. Dropping one row would shrink the gathered list by
// one, so the highest position would no longer fit and compilation would stop.
inline constexpr Exchange BitmartSpot{28};
inline constexpr Exchange BitmartSpotMargin{29};
inline constexpr Exchange BitmartLinear{30};
inline constexpr Exchange BitmartInverse{31};

// All four rows view this array, so a changed depth applies to spot, margin, linear and inverse
// alike.
inline constexpr std::uint64_t bitmart_depths[] = {5, 20, 50};

// The symbol form differs by market: BTC and USDT become BTC_USDT for spot and spot margin, but
// BTCUSDT for linear and inverse.
inline constexpr ExchangeRow bitmart_rows[] = {
    {platform::json::variant(BitmartSpot, "BitmartSpot")
         .reads("BITMART_SPOT", "BitmartSpot", "bitmart_spot")
         .displays("bitmart_spot"),
     MarketKind::Spot, SymbolForm::Underscored, bitmart_depths},
    {platform::json::variant(BitmartSpotMargin, "BitmartSpotMargin")
         .reads("BITMART_SPOT_MARGIN", "BitmartSpotMargin", "bitmart_spot_margin")
         .displays("bitmart_spot_margin"),
     MarketKind::None, SymbolForm::Underscored, bitmart_depths},
    {platform::json::variant(BitmartLinear, "BitmartLinear")
         .reads("BITMART_LINEAR", "BitmartLinear", "bitmart_linear")
         .displays("bitmart_linear"),
     MarketKind::Linear, SymbolForm::Joined, bitmart_depths},
    {platform::json::variant(BitmartInverse, "BitmartInverse")
         .reads("BITMART_INVERSE", "BitmartInverse", "bitmart_inverse")
         .displays("bitmart_inverse"),
     MarketKind::Inverse, SymbolForm::Joined, bitmart_depths},
};

}  // namespace zq_core::domain::exchanges
