#include "ri_vevizidav/gateio/rest/futures_client.h"

#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio {

Task<FuturesClient> FuturesClient::open(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                        AccountSetup account, std::uint64_t user_id) {
    auto opened = co_await open_market(market, std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    FuturesClient client(market, std::move(*opened), user_id);
    co_return std::move(client);
}

Task<models::PlacedUnifiedOrder> FuturesClient::place_order(zq_core::domain::OrderRequest request) const {
    return gateio::place_order(view(), std::move(request));
}

Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> FuturesClient::replace_order(
    zq_core::domain::ReplaceOrderRequest request) const {
    return gateio::replace_order(view(), std::move(request));
}

Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> FuturesClient::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    return gateio::cancel_order(view(), std::move(request));
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> FuturesClient::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return gateio::get_open_orders(view(), std::move(symbol), std::move(extra_params));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesClient::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(" does not support get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::gateio
