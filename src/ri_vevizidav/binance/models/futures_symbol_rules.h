#pragma once

// The trading rules the USD-M and COIN-M futures markets read alike from their exchange information: the limits a
// symbol's filters give, and the unified symbol-information table. Each market adds only what differs (whether it
// reads MIN_NOTIONAL, and the amount bounds and contract size of its entries).

#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::binance::models {

struct FuturesSymbolLimits {
    std::optional<PriceFilter> price;         // PRICE_FILTER
    std::optional<LotSize> lot;               // LOT_SIZE
    std::optional<MarketLotSize> market_lot;  // MARKET_LOT_SIZE
    std::optional<MinNotional> min_notional;  // MIN_NOTIONAL, on a market whose filters read it
};

// Whether a market's filter variant `Known` reads the filter kind F.
template <class F, class Known>
inline constexpr bool reads_filter = false;
template <class F, class... Kinds>
inline constexpr bool reads_filter<F, std::variant<Kinds...>> = (std::is_same_v<F, Kinds> || ...);

// The limits `filters` give: the last filter of a kind wins, unknown kinds are passed over.
template <class Known>
FuturesSymbolLimits futures_symbol_limits(const std::vector<SymbolFilter<Known>>& filters) {
    FuturesSymbolLimits limits;
    for (const auto& filter : filters) {
        if (const auto* f = filter.template get_if<PriceFilter>()) limits.price = *f;
        if (const auto* f = filter.template get_if<LotSize>()) limits.lot = *f;
        if (const auto* f = filter.template get_if<MarketLotSize>()) limits.market_lot = *f;
        if constexpr (reads_filter<MinNotional, Known>) {
            if (const auto* f = filter.template get_if<MinNotional>()) limits.min_notional = *f;
        }
    }
    return limits;
}

// One `exchange` entry per record of `symbols` (a later record of the same symbol replaces an earlier one): the
// pair from the base and quote assets, price precision from the tick size, quantity precision from the LOT_SIZE
// step, quantity bounds from MARKET_LOT_SIZE (else LOT_SIZE); then `complete(info, data, limits)` sets the
// market's own fields. Fails on the first symbol without LOT_SIZE ("Unable to find 'minQty' in SymbolFilters") or
// PRICE_FILTER ("Unable to find 'minPrice' in SymbolFilters"), or whose tick or step size has no decimal count
// ("Invalid tickSize of <symbol>: ...", "Invalid stepSize of <symbol>: ...").
template <class Data, class Complete>
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> futures_symbol_info(const std::vector<Data>& symbols,
                                                                                zq_core::domain::Exchange exchange,
                                                                                Complete complete) {
    using zq_core::domain::GeneralError;
    SymbolInfoMap table;
    table.reserve(symbols.size());
    for (const auto& data : symbols) {
        const FuturesSymbolLimits limits = futures_symbol_limits(data.symbol_filters);
        if (!limits.lot) return std::unexpected(GeneralError("Unable to find 'minQty' in SymbolFilters"));
        if (!limits.price) return std::unexpected(GeneralError("Unable to find 'minPrice' in SymbolFilters"));
        const auto price_precision = step_decimals(limits.price->tick_size, "tickSize", data.symbol);
        if (!price_precision) return std::unexpected(price_precision.error());
        const auto quantity_precision = step_decimals(limits.lot->step_size, "stepSize", data.symbol);
        if (!quantity_precision) return std::unexpected(quantity_precision.error());

        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(data.base_asset, data.quote_asset);
        info.quantity_precision = *quantity_precision;
        info.price_precision = *price_precision;
        info.exchange = exchange;
        info.tick_size = limits.price->tick_size;
        info.max_qty = limits.market_lot ? limits.market_lot->max_qty : limits.lot->max_qty;
        info.min_qty = limits.market_lot ? limits.market_lot->min_qty : limits.lot->min_qty;
        complete(info, data, limits);
        table.insert_or_assign(data.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::binance::models
