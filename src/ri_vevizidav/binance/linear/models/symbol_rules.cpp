/*
 * Turns Binance linear exchange information into the unified symbol table, with both functions
 * handing the work to the shared futures conversion and adding just the amount bounds specific to
 * this market.
 */
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"

#include <limits>

#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance::linear::models {

SymbolLimits symbol_limits(const SymbolData& data) {
    return binance::models::futures_symbol_limits(data.symbol_filters);
}

std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& result) {
    return binance::models::futures_symbol_info(
        result.symbols, zq_core::domain::exchanges::BinanceLinear,
        [](zq_core::domain::UnifiedSymbolInfo& info, const SymbolData&, const SymbolLimits& limits) {
            // No upper bound on the amount is taken from the filters. The lower bound is the
            // notional filter when present: a filter of 5 gives 5, a symbol without one gets 1.0.
            info.max_amount = std::numeric_limits<double>::max();
            info.min_amount = limits.min_notional ? limits.min_notional->notional : 1.0;
        });
}

}  // namespace ri_vevizidav::binance::linear::models
