// What Bitmart's futures markets set apart in the venue futures client (futures_client.h).

#include "ri_vevizidav/bitmart/rest/futures_client.h"

#include "ri_vevizidav/bitmart/rest/operations.h"

namespace ri_vevizidav::bitmart {

std::vector<FuturesVenue::Contract>& FuturesVenue::contracts(Contracts& list) {
    std::erase_if(list.data.symbols,
                  [](const Contract& contract) { return !models::futures::has_decimal_steps(contract); });
    return list.data.symbols;
}

std::expected<models::futures::SymbolInfoMap, zq_core::domain::GeneralError> FuturesVenue::to_unified_symbol_info(
    const Contracts& list, const Market& market) {
    if (auto refused = refusal(list.code, list.message)) {
        return std::unexpected(zq_core::domain::to_general_error(std::move(*refused)));
    }
    return models::futures::to_unified_symbol_info(list.data, market.row.exchange, market.bounds,
                                                   market.row.log_target);
}

std::expected<double, zq_core::domain::GeneralError> FuturesVenue::placed_quantity(
    const zq_core::domain::OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo*, const Market&) {
    return request.quantity;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesVenue::order_book(
    const Connection& connection, const Market& market, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    return bitmart::get_order_book_snapshot(connection, market.row, "/fapi/v1/depth", std::move(symbol),
                                            std::move(extra_params), market.depth_reason_cut);
}

}  // namespace ri_vevizidav::bitmart
