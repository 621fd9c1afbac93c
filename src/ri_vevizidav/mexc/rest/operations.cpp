/*
 * Passes a MEXC depth request on to Binance's snapshot reader unchanged; path, exchange and the
 * cut of failure texts come from the calling market, and nothing is kept between calls.
 */
#include "ri_vevizidav/mexc/rest/operations.h"

#include "ri_vevizidav/binance/rest/operations.h"

namespace ri_vevizidav::mexc {

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    zq_core::client::rest::ReasonCut cut) {
    return binance::get_depth_snapshot(connection, path, exchange, std::move(symbol), std::move(extra_params), cut);
}

}  // namespace ri_vevizidav::mexc
