/*
 * Turns Binance's spot exchange information into the unified symbol table. Each record's filter
 * list is first sorted into optionals by kind, then the conversion insists on the filters it
 * needs, derives the two precisions and fills one entry. The first record that fails ends the
 * whole conversion with its error, so a caller gets a complete table or none.
 */
#include "ri_vevizidav/binance/spot/models/symbol_rules.h"

#include <limits>
#include <string>

namespace ri_vevizidav::binance::spot::models {

using zq_core::domain::GeneralError;

SymbolLimits symbol_limits(const SymbolData& data) {
    SymbolLimits limits;
    for (const auto& filter : data.symbol_filters) {
        // A kind that never turns up leaves its optional empty, so callers must test it before
        // dereferencing.
        if (const auto* f = filter.get_if<PriceFilter>()) limits.price = *f;
        if (const auto* f = filter.get_if<LotSize>()) limits.lot = *f;
        if (const auto* f = filter.get_if<MarketLotSize>()) limits.market_lot = *f;
        if (const auto* f = filter.get_if<Notional>()) limits.notional = *f;
    }
    return limits;
}

std::expected<binance::models::SymbolInfoMap, GeneralError> to_unified_symbol_info(const SymbolInfoResult& result,
                                                                                   zq_core::domain::Exchange exchange) {
    binance::models::SymbolInfoMap table;
    table.reserve(result.symbols.size());
    for (const auto& data : result.symbols) {
        const SymbolLimits limits = symbol_limits(data);
        // Both tests must precede the dereferences below. A symbol lacking both filters is
        // reported for 'minQty', as LOT_SIZE is tested first.
        if (!limits.lot) return std::unexpected(GeneralError("Unable to find 'minQty' in SymbolFilters"));
        if (!limits.price) return std::unexpected(GeneralError("Unable to find 'minPrice' in SymbolFilters"));
        const auto price_precision = binance::models::step_decimals(limits.price->tick_size, "tickSize", data.symbol);
        if (!price_precision) return std::unexpected(price_precision.error());
        const auto quantity_precision = binance::models::step_decimals(limits.lot->step_size, "stepSize", data.symbol);
        if (!quantity_precision) return std::unexpected(quantity_precision.error());

        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(data.base_asset, data.quote_asset);
        info.quantity_precision = *quantity_precision;
        info.price_precision = *price_precision;
        info.exchange = exchange;
        info.tick_size = limits.price->tick_size;
        info.max_qty = limits.lot->max_qty;
        info.min_qty = limits.lot->min_qty;
        // No finite amount compares greater than the largest finite double, so a symbol without
        // NOTIONAL has in effect no upper bound.
        info.max_amount = limits.notional ? limits.notional->max_notional : std::numeric_limits<double>::max();
        info.min_amount = limits.notional ? limits.notional->min_notional : 1.0;
        // The key is the exchange's own spelling of the symbol, not the pair stored in the entry.
        table.insert_or_assign(data.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::binance::spot::models
