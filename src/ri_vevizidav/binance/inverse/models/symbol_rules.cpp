/*
 * Derives order limits and unified symbol entries from the COIN-M exchange information through the
 * shared futures helpers, adding what differs for contracts of a fixed size.
 */
#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"

#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::binance::inverse::models {

SymbolLimits symbol_limits(const SymbolData& data) {
    return binance::models::futures_symbol_limits(data.symbol_filters);
}

std::expected<binance::models::SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const SymbolInfoResult& result) {
    return binance::models::futures_symbol_info(
        result.symbols, zq_core::domain::exchanges::BinanceInverse,
        [](zq_core::domain::UnifiedSymbolInfo& info, const SymbolData& data, const SymbolLimits&) {
            // Amount limits repeat the quantity limits, in contracts, so max_qty and min_qty must
            // be filled before this callback runs.
            info.max_amount = info.max_qty;
            info.min_amount = info.min_qty;
            info.quanto_multiplier = static_cast<double>(data.contract_size);
        });
}

}  // namespace ri_vevizidav::binance::inverse::models
