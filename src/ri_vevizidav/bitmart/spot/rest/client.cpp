// Bitmart's spot market: the client's instance and what sets the market apart (client.h).

#include "ri_vevizidav/bitmart/spot/rest/client.h"

#include "ri_vevizidav/binance/spot/rest/client_definitions.h"
#include "ri_vevizidav/bitmart/rest/operations.h"
#include "zq_core/domain/unified_order.h"

template class ri_vevizidav::binance::spot::rest::Client<ri_vevizidav::bitmart::spot::rest::SpotMarket>;

namespace ri_vevizidav::bitmart::spot::rest {

std::expected<models::spot::SymbolInfoMap, zq_core::domain::GeneralError> SpotMarket::to_unified_symbol_info(
    const SymbolInfoResult& info, zq_core::domain::Exchange) {
    if (auto refused = refusal(info.code, info.message)) {
        return std::unexpected(zq_core::domain::to_general_error(std::move(*refused)));
    }
    return models::spot::to_unified_symbol_info(info, table.row.log_target);
}

std::vector<SpotMarket::SymbolData>& SpotMarket::symbol_records(SymbolInfoResult& info) {
    std::erase_if(info.data.symbols, [](const SymbolData& symbol) { return !models::spot::has_decimal_steps(symbol); });
    return info.data.symbols;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> SpotMarket::get_order_book_snapshot(
    const Connection& connection, zq_core::domain::Exchange, const models::spot::SymbolInfoMap&,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params) {
    return bitmart::get_order_book_snapshot(connection, table.row, "/api/v3/depth", std::move(symbol),
                                            std::move(extra_params), table.row.reason_cut);
}

}  // namespace ri_vevizidav::bitmart::spot::rest
