#pragma once

// Gmex's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange GmexSpot{35};

inline constexpr ExchangeRow gmex_rows[] = {
    {platform::json::variant(GmexSpot, "GmexSpot").reads("GMEX_SPOT", "GmexSpot", "gmex_spot").displays("gmex_spot"),
     MarketKind::Spot,
     SymbolForm::Slashed,
     {},
     "not implemented: GmexSpot doest not have order book"},
};

}  // namespace zq_core::domain::exchanges
