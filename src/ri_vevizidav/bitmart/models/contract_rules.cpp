/*
 * Converts Bitmart's futures contracts into unified trading rules keyed by symbol. A contract
 * needs a decimal form for both its size and its price step; has_decimal_steps tests this alone
 * and to_unified_symbol_info tests it inline, so a change to one condition belongs in the other
 * too.
 */
#include "ri_vevizidav/bitmart/models/contract_rules.h"

#include "platform/log/log.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::bitmart::models::futures {

bool has_decimal_steps(const SymbolInfoResult& contract) {
    return zq_core::utils::get_precision(contract.contract_size).has_value() &&
           zq_core::utils::get_precision(contract.price_precision).has_value();
}

SymbolInfoMap to_unified_symbol_info(const SymbolInfoResultData& data, zq_core::domain::Exchange exchange,
                                     QuantityBounds bounds, std::string_view log_target) {
    SymbolInfoMap table;
    table.reserve(data.symbols.size());
    for (const auto& contract : data.symbols) {
        const auto quantity_precision = zq_core::utils::get_precision(contract.contract_size);
        const auto price_precision = zq_core::utils::get_precision(contract.price_precision);
        // Must precede the dereferences below; a contract that fails costs its own entry and not
        // the table.
        if (!quantity_precision || !price_precision) {
            KN_LOG_WARN(log_target, "Contract {} left out: contract_size or price_precision has no decimal form",
                        contract.symbol);
            continue;
        }
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(contract.base_asset, contract.quote_asset);
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        // The source field holds the step itself: 0.1 gives a tick of 0.1 and a price precision of
        // 1.
        info.tick_size = contract.price_precision;
        // The volumes bound the quantity in coins on the linear market, in contracts on the inverse one.
        binance::models::set_volume_bounds(info, contract.min_volume, contract.max_volume,
                                           bounds == QuantityBounds::ContractSize ? contract.contract_size : 1.0);
        // Set for both kinds of bounds. With size 0.001 and minimum volume 5, the minimum quantity
        // is 0.005 under ContractSize and 5 under Volume.
        info.quanto_multiplier = contract.contract_size;
        info.exchange = exchange;
        table.insert_or_assign(contract.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::bitmart::models::futures
