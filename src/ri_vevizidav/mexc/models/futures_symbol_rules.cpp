/*
 * Turns a list of contract records into unified trading rules keyed by contract symbol. The first
 * contract whose size or price unit gives no decimal count ends the whole conversion with that
 * error, so a caller gets a full table or none.
 */
#include "ri_vevizidav/mexc/models/futures_symbol_rules.h"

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
        // The volumes bound the quantity in coins on the linear market, in contracts on the inverse one.
        info.quanto_multiplier = contract.contract_size;
        // The last argument scales the volumes into the unit of an order's quantity. With a
        // contract size of 0.001 and volumes 1 to 1000, `ContractSize` gives 0.001 to 1 coin,
        // while `Volume` keeps 1 to 1000 contracts.
        binance::models::set_volume_bounds(info, contract.min_vol, contract.max_vol,
                                           bounds == QuantityBounds::ContractSize ? contract.contract_size : 1.0);
        info.exchange = exchange;
        table.insert_or_assign(contract.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::mexc::models::futures
