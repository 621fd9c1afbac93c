/*
 * Builds compile-time data for two contract markets, each row joining an Exchange value to its
 * texts, kind, symbol form and depths.
 */
#pragma once

// Zoomex's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange ZoomexLinear{9};
inline constexpr Exchange ZoomexInverse{10};

inline constexpr std::uint64_t zoomex_depths[] = {25, 200};

// Both rows use Joined symbols and the same depths, so apart from their names only the market kind
// separates them.
inline constexpr ExchangeRow zoomex_rows[] = {
    {platform::json::variant(ZoomexLinear, "ZoomexLinear")
         .reads("ZOOMEX_LINEAR", "ZoomexLinear", "zoomex_linear")
         .displays("zoomex_linear"),
     MarketKind::Linear, SymbolForm::Joined, zoomex_depths},
    {platform::json::variant(ZoomexInverse, "ZoomexInverse")
         .reads("ZOOMEX_INVERSE", "ZoomexInverse", "zoomex_inverse")
         .displays("zoomex_inverse"),
     MarketKind::Inverse, SymbolForm::Joined, zoomex_depths},
};

}  // namespace zq_core::domain::exchanges
