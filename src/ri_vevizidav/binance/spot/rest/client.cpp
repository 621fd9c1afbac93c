#include "ri_vevizidav/binance/spot/rest/client.h"

#include "ri_vevizidav/binance/spot/models/symbol_rules.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

template <class Market>
Task<Client<Market>> Client<Market>::create(std::string api_key, std::string api_secret, Environment environment,
                                            std::optional<std::string> client_id,
                                            std::optional<std::uint64_t> recv_window,
                                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    const auto convert = [](const models::SymbolInfoResult& info) {
        return models::to_unified_symbol_info(info, Market::table.row.exchange);
    };
    return open_client<Client, models::SymbolInfoResult>(Market::table.row, std::move(api_key), std::move(api_secret),
                                                         environment, std::move(client_id), recv_window,
                                                         std::move(cache), std::move(settings), convert);
}

template <class Market>
Result<SymbolInfoMap> Client<Market>::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                       const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    std::string key = symbol->to_symbol();
    const auto found = unified_symbol_info_.find(key);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + key));
    }
    return SymbolInfoMap{{found->first, found->second}};
}

template <class Market>
Task<std::vector<zq_core::domain::UnifiedPosition>> Client<Market>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

template <class Market>
Task<zq_core::domain::UnifiedOrder<typename Market::CreateOrderResult>> Client<Market>::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    co_return std::unexpected(binance::not_offered(exchange(), " does not support replace_order"));
}

template <class Market>
Task<zq_core::domain::UnifiedFundingRate> Client<Market>::get_funding_rate(CurrencyPair) const {
    co_return std::unexpected(binance::not_offered(exchange(), " has yet to implement get_funding_rate"));
}

template <class Market>
Task<BatchOutcomes<typename Market::CreateOrderResult>> Client<Market>::place_batch_order(
    std::vector<zq_core::domain::OrderRequest>) const {
    co_return std::unexpected(binance::not_offered(exchange(), " has yet to implement place_batch_order"));
}

template <class Market>
Task<BatchOutcomes<typename Market::CancelOrderResult>> Client<Market>::cancel_batch_order(
    std::vector<zq_core::domain::CancelOrderRequest>) const {
    co_return std::unexpected(binance::not_offered(exchange(), " has yet to implement cancel_batch_order"));
}

template <class Market>
Task<BatchOutcomes<typename Market::CreateOrderResult>> Client<Market>::replace_batch_order(
    std::vector<zq_core::domain::ReplaceOrderRequest>) const {
    co_return std::unexpected(binance::not_offered(exchange(), " has yet to implement replace_batch_order"));
}

template class Client<SpotMarket>;
template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest
