#include "ri_vevizidav/gateio/rest/market_client.h"

namespace ri_vevizidav::gateio {

MarketClient::MarketClient(const FuturesMarket& market, OpenedMarket opened)
    : Base(std::move(opened.connection), std::move(opened.client_id),
           zq_core::client::rest::keyed_records(std::move(opened.instruments.information),
                                                &models::SymbolInfoResult::name),
           std::move(opened.instruments.unified)),
      market_(&market) {}

Result<zq_core::client::rest::UnifiedSymbolTable> find_unified_symbols(
    const zq_core::client::rest::UnifiedSymbolTable& table,
    const std::optional<zq_core::domain::CurrencyPair>& symbol) {
    if (!symbol) return table;
    std::string key = symbol->to_symbol('_');
    const auto found = table.find(key);
    if (found == table.end()) return std::unexpected(GeneralError("Unable to find symbol info for " + key));
    zq_core::client::rest::UnifiedSymbolTable one;
    one.emplace(found->first, found->second);
    return one;
}

Result<MarketClient::SymbolInfoMap> MarketClient::find_symbol_info(
    const std::optional<zq_core::domain::CurrencyPair>& symbol, const std::optional<ExtraParams>&) const {
    return find_unified_symbols(unified_symbol_info_, symbol);
}

}  // namespace ri_vevizidav::gateio
