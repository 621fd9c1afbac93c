#include "ri_vevizidav/binance/spot/rest/client.h"

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/rest/client_setup.h"
#include "ri_vevizidav/binance/rest/symbol_info_loader.h"
#include "ri_vevizidav/binance/spot/models/symbol_rules.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;

template <class Market>
Task<Client<Market>> Client<Market>::create(std::string api_key, std::string api_secret, Environment environment,
                                            std::optional<std::string> client_id,
                                            std::optional<std::uint64_t> recv_window,
                                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto setup = client_setup(api_type, Market::table.exchange, std::move(api_key), std::move(api_secret), environment,
                              std::move(client_id), recv_window, cache, std::move(settings.rest), settings.rest_host,
                              symbol_info_cache_suffix);
    if (!setup) co_return std::unexpected(std::move(setup.error()));

    auto convert = [](const models::SymbolInfoResult& info) {
        return models::to_unified_symbol_info(info, Market::table.exchange);
    };
    auto fetch = [&]() {
        return get_symbol_info(setup->base_url, setup->rest_client, Market::table.log_target, std::nullopt);
    };
    auto loaded = co_await binance::load_symbol_info<models::SymbolInfoResult>(
        *cache, setup->cache_key, std::move(convert), std::move(fetch), Market::table.log_target);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));

    Client client(std::move(setup->rest_client), std::move(setup->base_url), std::move(setup->client_id),
                  std::move(setup->rkey), symbol_table(loaded->information.symbols), std::move(loaded->unified));
    co_return std::move(client);
}

Task<models::SymbolInfoResult> get_symbol_info(const std::string& base_url, const RestClient& client,
                                               std::string_view log_target, std::optional<CurrencyPair> symbol) {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_symbol();
    const zq_core::utils::HmacSha256Key no_key("");
    auto uri = signed_url(base_url, "/api/v3/exchangeInfo", params, no_key, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::string description = "Get Exchange Info";
    auto reply = co_await binance::send(client, Method::Get, std::move(address), "get_symbol_info",
                                        std::move(description), log_target);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<models::SymbolInfoResult>(*reply, "symbol info");
}

template <class Market>
Result<std::string> Client<Market>::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url_, path, params, rkey_, signing);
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
