#include "ri_vevizidav/bitmart/models/spot_symbol_rules.h"

#include <limits>

#include "platform/log/log.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::bitmart::models::spot {

bool has_decimal_steps(const SymbolInfoResult& symbol) {
    return zq_core::utils::get_precision(symbol.base_min_size).has_value() &&
           zq_core::utils::get_precision(symbol.quote_increment).has_value();
}

SymbolInfoMap to_unified_symbol_info(const SymbolInfoResponse& response, std::string_view log_target) {
    SymbolInfoMap table;
    table.reserve(response.data.symbols.size());
    for (const auto& record : response.data.symbols) {
        const auto quantity_precision = zq_core::utils::get_precision(record.base_min_size);
        const auto price_precision = zq_core::utils::get_precision(record.quote_increment);
        if (!quantity_precision || !price_precision) {
            KN_LOG_WARN(log_target, "Symbol {} left out: base_min_size or quote_increment has no decimal form",
                        record.symbol);
            continue;
        }
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(record.base_asset, record.quote_asset);
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        info.tick_size = record.quote_increment;
        info.min_qty = record.base_min_size;
        info.max_qty = std::numeric_limits<double>::max();
        info.min_amount = record.min_buy_amount;
        info.max_amount = std::numeric_limits<double>::max();
        info.exchange = zq_core::domain::exchanges::BitmartSpot;
        table.insert_or_assign(record.symbol, std::move(info));
    }
    return table;
}

}  // namespace ri_vevizidav::bitmart::models::spot
