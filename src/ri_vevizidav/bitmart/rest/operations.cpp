#include "ri_vevizidav/bitmart/rest/operations.h"

#include "ri_vevizidav/binance/rest/operations.h"

namespace ri_vevizidav::bitmart {

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, const MarketRow& market, std::string_view path,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params) {
    return binance::get_depth_snapshot(connection, path, market.exchange, std::move(symbol), std::move(extra_params),
                                       market.reason_cut);
}

}  // namespace ri_vevizidav::bitmart
