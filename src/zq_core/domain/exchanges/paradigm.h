/*
 * Builds a one-row compile-time table for a market that has neither a market kind nor any depths.
 */
#pragma once

// Paradigm's markets: the Exchange value of each, and its row (zq_core/domain/exchange_row.h).

#include <cstdint>

#include "zq_core/domain/exchange_row.h"

namespace zq_core::domain::exchanges {

inline constexpr Exchange ParadigmFutureSpreadDashboard{22};

// Four texts are read, the extra one beginning with a small letter; the empty last member leaves
// the depth list empty.
inline constexpr ExchangeRow paradigm_rows[] = {
    {platform::json::variant(ParadigmFutureSpreadDashboard, "ParadigmFutureSpreadDashboard")
         .reads("PARADIGM_FUTURE_SPREAD_DASHBOARD", "ParadigmFutureSpreadDashboard", "paradigmFutureSpreadDashboard",
                "paradigm_future_spread_dashboard")
         .displays("paradigm_future_spread_dashboard"),
     MarketKind::None,
     SymbolForm::Joined,
     {}},
};

}  // namespace zq_core::domain::exchanges
