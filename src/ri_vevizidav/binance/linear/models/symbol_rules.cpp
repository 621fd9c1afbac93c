#include "ri_vevizidav/binance/linear/models/symbol_rules.h"

#include <limits>
#include <string>

#include "zq_core/utils/precision.h"

namespace ri_vevizidav::binance::linear::models {

using zq_core::domain::GeneralError;

SymbolLimits symbol_limits(const SymbolData& data) {
    SymbolLimits limits;
    for (const auto& filter : data.symbol_filters) {
        if (const auto* f = filter.get_if<binance::models::PriceFilter>()) limits.price = *f;
        if (const auto* f = filter.get_if<binance::models::LotSize>()) limits.lot = *f;
        if (const auto* f = filter.get_if<binance::models::MarketLotSize>()) limits.market_lot = *f;
        if (const auto* f = filter.get_if<binance::models::MinNotional>()) limits.min_notional = *f;
    }
    return limits;
}

namespace {

std::expected<std::uint8_t, GeneralError> decimals(double step, std::string_view field, const std::string& symbol) {
    const auto precision = zq_core::utils::get_precision(step);
    if (!precision || *precision > 255) {
        std::string message = "Invalid ";
        message.append(field).append(" of ").append(symbol).append(": ");
        message.append(precision ? "too many decimals" : precision.error().message());
        return std::unexpected(GeneralError(std::move(message)));
    }
    return static_cast<std::uint8_t>(*precision);
}

}  // namespace

std::expected<binance::models::SymbolInfoMap, GeneralError> to_unified_symbol_info(const SymbolInfoResult& result) {
    binance::models::SymbolInfoMap table;
    table.reserve(result.symbols.size());
    for (const auto& data : result.symbols) {
        const SymbolLimits limits = symbol_limits(data);
        if (!limits.lot) return std::unexpected(GeneralError("Unable to find 'minQty' in SymbolFilters"));
        if (!limits.price) return std::unexpected(GeneralError("Unable to find 'minPrice' in SymbolFilters"));
        const auto price_precision = decimals(limits.price->tick_size, "tickSize", data.symbol);
        if (!price_precision) return std::unexpected(price_precision.error());
        const auto quantity_precision = decimals(limits.lot->step_size, "stepSize", data.symbol);
        if (!quantity_precision) return std::unexpected(quantity_precision.error());

        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(data.base_asset, data.quote_asset);
        info.quantity_precision = *quantity_precision;
        info.price_precision = *price_precision;
        info.exchange = zq_core::domain::Exchange::BinanceLinear;
        info.tick_size = limits.price->tick_size;
        info.max_qty = limits.market_lot ? limits.market_lot->max_qty : limits.lot->max_qty;
        info.min_qty = limits.market_lot ? limits.market_lot->min_qty : limits.lot->min_qty;
        info.max_amount = std::numeric_limits<double>::max();
        info.min_amount = limits.min_notional ? limits.min_notional->notional : 1.0;
        table.insert_or_assign(data.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::binance::linear::models
