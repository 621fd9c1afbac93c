/*
 * Builds the base a futures client derives from, and answers symbol lookups from the unified table
 * it already holds, without a request.
 */
#include "ri_vevizidav/gateio/rest/market_client.h"

namespace ri_vevizidav::gateio {

// Only the row's address is kept, so the row must outlive the client.
MarketClient::MarketClient(const FuturesMarket& market, OpenedMarket opened)
    : Base(std::move(opened), &models::SymbolInfoResult::name), market_(&market) {}

Result<MarketClient::SymbolInfoMap> MarketClient::find_symbol_info(
    const std::optional<zq_core::domain::CurrencyPair>& symbol, const std::optional<ExtraParams>&) const {
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, market_->exchange);
}

}  // namespace ri_vevizidav::gateio
