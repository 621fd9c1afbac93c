#pragma once

// Newex's markets: the Exchange value of each, at the next free position, and its row (zq_core/domain/exchange_row.h).
// All of it is the exchange's own: its names, its symbol form, its order book's depths.

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange NewexLinear{36};

inline constexpr std::uint64_t newex_depths[] = {50, 200};

inline constexpr ExchangeRow newex_rows[] = {
    {platform::json::variant(NewexLinear, "NewexLinear")
         .reads("NEWEX_LINEAR", "NewexLinear", "newex_linear")
         .displays("newex_linear"),
     MarketKind::Linear, SymbolForm::Joined, newex_depths},
};

}  // namespace zq_core::domain::exchanges
