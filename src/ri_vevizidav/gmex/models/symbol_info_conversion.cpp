/*
 * Converts Gmex's market entries to unified symbol information, singly or as a whole table, where
 * the first entry that fails to convert ends the table with its error.
 */
#include "ri_vevizidav/gmex/models/symbol_info_conversion.h"

#include <array>
#include <limits>

#include "zq_core/domain/exchanges/gmex.h"

namespace ri_vevizidav::gmex::models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedSymbolInfo;

std::expected<UnifiedSymbolInfo, GeneralError> to_unified_symbol_info(const SymbolInfoResult& market) {
    constexpr std::array<char, 1> delimiter{'/'};
    auto pair = CurrencyPair::from_delimited_symbol(market.pair_name, delimiter);
    if (!pair) return std::unexpected(std::move(pair.error()));
    UnifiedSymbolInfo info;
    info.symbol = std::move(*pair);
    info.quantity_precision = market.qty_decimals;
    info.price_precision = market.price_decimals;
    info.exchange = zq_core::domain::exchanges::GmexSpot;
    info.tick_size = market.tick_size;
    // The largest double stands for no upper limit: no finite quantity compares greater than it.
    // `max_amount` does the same.
    info.max_qty = std::numeric_limits<double>::max();
    info.min_qty = market.min_qty;
    info.max_amount = std::numeric_limits<double>::max();
    // With a minimum quantity of 0.001 and a last price of 60000 this gives 60; the figure is
    // fixed at conversion and does not follow later prices.
    info.min_amount = market.min_qty * market.last_price;
    return info;
}

std::expected<zq_core::client::rest::UnifiedSymbolTable, GeneralError> unified_symbol_table(const MarketList& markets) {
    zq_core::client::rest::UnifiedSymbolTable table;
    for (const SymbolInfoResult& market : markets) {
        auto info = to_unified_symbol_info(market);
        if (!info) return std::unexpected(std::move(info.error()));
        table.insert_or_assign(market.pair_name, std::move(*info));
    }
    return table;
}

}  // namespace ri_vevizidav::gmex::models
