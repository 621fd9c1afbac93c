/*
 * Turns the spot exchange information into unified trading rules keyed by symbol. One symbol
 * without a usable quantity step fails the whole call, so no partial table is returned.
 */
#include "ri_vevizidav/mexc/models/symbol_rules.h"

#include <cmath>
#include <limits>

#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::mexc::models {

std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(const SymbolInfoResult& result) {
    SymbolInfoMap table;
    table.reserve(result.symbols.size());
    for (const auto& data : result.symbols) {
        const auto quantity_precision = zq_core::utils::get_precision(data.base_size_precision);
        if (!quantity_precision) return std::unexpected(quantity_precision.error());
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(data.base_asset, data.quote_asset);
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(data.quote_asset_precision);
        // The tick follows from the decimal count: a precision of 2 gives 1 / 100 = 0.01.
        info.tick_size = 1.0 / std::pow(10.0, data.quote_asset_precision);
        // The quantity step doubles as the smallest order: 0.0001 gives four decimals and a
        // minimum of 0.0001.
        info.min_qty = data.base_size_precision;
        info.max_qty = std::numeric_limits<double>::max();
        // If the answer left the market-order amounts out, these hold 0 and the largest double,
        // and so set no limit.
        info.min_amount = data.quote_amount_precision_market;
        info.max_amount = data.max_quote_amount_market;
        info.exchange = zq_core::domain::exchanges::MexcSpot;
        table.insert_or_assign(data.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::mexc::models
