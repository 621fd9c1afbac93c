#include "ri_vevizidav/mexc/models/futures_symbol_rules.h"

#include <limits>

namespace ri_vevizidav::mexc::models::futures {

std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<SymbolInfoResult>& contracts, zq_core::domain::Exchange exchange, QuantityBounds bounds) {
    SymbolInfoMap table;
    table.reserve(contracts.size());
    for (const auto& contract : contracts) {
        const auto quantity_precision =
            binance::models::step_decimals(contract.contract_size, "contractSize", contract.symbol);
        if (!quantity_precision) return std::unexpected(quantity_precision.error());
        const auto price_precision = binance::models::step_decimals(contract.price_unit, "priceUnit", contract.symbol);
        if (!price_precision) return std::unexpected(price_precision.error());
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(contract.base_asset, contract.quote_asset);
        info.quantity_precision = *quantity_precision;
        info.price_precision = *price_precision;
        info.tick_size = contract.price_unit;
        info.min_amount = contract.min_vol;
        info.max_amount = contract.max_vol;
        if (bounds == QuantityBounds::ContractSize) {
            info.min_qty = contract.contract_size;
            info.max_qty = std::numeric_limits<double>::max();
        } else {
            info.min_qty = contract.min_vol;
            info.max_qty = contract.max_vol;
            info.quanto_multiplier = contract.contract_size;
        }
        info.exchange = exchange;
        table.insert_or_assign(contract.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::mexc::models::futures
