// The spot and spot-margin clients: construction and lookups; the orders, open orders and balance are the OKX
// operations of rest_operations.h with the market's policy; the operations the markets do not offer fail here.

#include "ri_vevizidav/okx/spot/rest/client.h"

#include "platform/json/json.h"
#include "platform/text/debug_containers.h"
#include "platform/text/display.h"

namespace ri_vevizidav::okx::spot::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// The refusal of an operation the spot markets do not offer: "<Exchange debug name><what>".
GeneralError not_offered(zq_core::domain::Exchange exchange, std::string_view what) {
    return GeneralError(platform::text::debug(exchange) + std::string(what));
}

}  // namespace

template <const Market& M>
Task<SpotMarketClient<M>> SpotMarketClient<M>::create(zq_core::domain::SharedCache cache, std::string api_key,
                                                      std::string api_secret, std::string api_passphrase,
                                                      std::optional<std::string> client_id, Environment environment,
                                                      ClientSettings settings) {
    auto connection =
        connect(api_type, exchange(), cache, std::move(api_key), std::move(api_secret), std::move(api_passphrase),
                std::move(client_id), environment, std::move(settings), symbol_info_cache_suffix);
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    // Both maps come from this one list, so the lookups offer exactly the instruments orders are checked against.
    auto instruments = co_await load_instruments<models::spot::SymbolInfoResult>(
        connection->rest, connection->base_url, environment, "SPOT", *cache, connection->cache_key, M.log_target);
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    auto unified = models::spot::to_unified_symbol_info(*instruments, exchange());
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    SpotMarketClient client(std::move(connection->rest), std::move(connection->base_url),
                            std::move(connection->client_id), environment, models::spot::instrument_table(*instruments),
                            std::move(*unified));
    co_return std::move(client);
}

template <const Market& M>
Result<std::string> SpotMarketClient<M>::url(std::string_view path, const QueryParams* params,
                                             const QueryLists* lists) const {
    return build_url(base_url_, path, params, lists);
}

template <const Market& M>
Result<SymbolInfoMap> SpotMarketClient<M>::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                            const std::optional<ExtraParams>&) const {
    return okx::find_symbol_info(unified_symbol_info_, symbol, exchange());
}

template <const Market& M>
Task<UnifiedOrder<models::CreateOrderResult>> SpotMarketClient<M>::place_order(OrderRequest request) const {
    return okx::place_order(caller(), symbol_info_, std::move(request), M.policy);
}

template <const Market& M>
Task<UnifiedOrder<models::CancelOrderResult>> SpotMarketClient<M>::cancel_order(CancelOrderRequest request) const {
    return okx::cancel_order(caller(), std::move(request), M.policy);
}

template <const Market& M>
Task<void> SpotMarketClient<M>::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    return okx::cancel_all_orders(M.log_target);
}

template <const Market& M>
Task<std::vector<UnifiedOrder<models::GetOrderResult>>> SpotMarketClient<M>::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    OpenOrderQuery query{"SPOT", exchange(), nullptr, "Invalid limit request params input, must within 1 to 50!"};
    return okx::get_open_orders(caller(), std::move(symbol), std::move(extra_params), query);
}

template <const Market& M>
Task<std::vector<zq_core::domain::UnifiedBalance>> SpotMarketClient<M>::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    return okx::get_account_balance(caller(), std::move(currencies), exchange());
}

template <const Market& M>
Task<BatchOutcomes<models::CreateBatchOrderResult>> SpotMarketClient<M>::place_batch_order(
    std::vector<OrderRequest> requests) const {
    return okx::place_batch_order(caller(), symbol_info_, std::move(requests), M.policy);
}

template <const Market& M>
Task<BatchOutcomes<models::CancelBatchOrderResult>> SpotMarketClient<M>::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return okx::cancel_batch_order(caller(), std::move(requests), M.policy);
}

template <const Market& M>
Task<UnifiedOrder<models::CreateOrderResult>> SpotMarketClient<M>::replace_order(ReplaceOrderRequest) const {
    co_return std::unexpected(not_offered(exchange(), " does not support replace_order"));
}

template <const Market& M>
Task<std::vector<zq_core::domain::UnifiedPosition>> SpotMarketClient<M>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

template <const Market& M>
Task<zq_core::domain::UnifiedOrderBookSnapshot> SpotMarketClient<M>::get_order_book_snapshot(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(exchange(), " does not support get_order_book_snapshot"));
}

template <const Market& M>
Task<zq_core::domain::UnifiedFundingRate> SpotMarketClient<M>::get_funding_rate(CurrencyPair) const {
    co_return std::unexpected(not_offered(exchange(), " has yet to implement get_funding_rate"));
}

template <const Market& M>
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> SpotMarketClient<M>::replace_batch_order(
    std::vector<ReplaceOrderRequest>) const {
    co_return std::unexpected(not_offered(exchange(), " has yet to implement replace_batch_order"));
}

template class SpotMarketClient<spot_market>;
template class SpotMarketClient<spot_margin_market>;

}  // namespace ri_vevizidav::okx::spot::rest

template <const ri_vevizidav::okx::spot::rest::Market& M>
void platform::text::Debug<ri_vevizidav::okx::spot::rest::SpotMarketClient<M>>::write(
    std::string& out, const ri_vevizidav::okx::spot::rest::SpotMarketClient<M>& c) {
    DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("env", c.env())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}

template struct platform::text::Debug<
    ri_vevizidav::okx::spot::rest::SpotMarketClient<ri_vevizidav::okx::spot::rest::spot_market>>;
template struct platform::text::Debug<
    ri_vevizidav::okx::spot::rest::SpotMarketClient<ri_vevizidav::okx::spot::rest::spot_margin_market>>;
