// Placing, amending and cancelling orders, single and in batches, and the open orders. What the two futures
// markets do alike is in rest/futures_operations.h; an answered order of a symbol the client does not know is
// refused ("Cannot find symbol info for <symbol> in exchange BinanceInverse"), in a batch as that entry's error.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::binance::inverse::rest {

using detail::Market;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

// The order is checked against the symbol's limits first, and a refusal returns before any request
// is made. An error after the reply is different: the exchange has already answered, so a failure
// to read or convert that answer does not mean that no order was placed.
Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    auto params = detail::order_params(*this, request);
    if (!params) co_return std::unexpected(std::move(params.error()));
    // Logs the parameters before the request signs them, and before they are moved away on the
    // next line.
    KN_LOG_INFO(log_target, "Create order for {}", platform::text::debug(*params));
    auto reply = co_await futures::request<Market>(*this, HttpMethod::Post, "/v1/order", std::move(*params),
                                                   Signing::Signed, "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return futures::read_unified<Market, models::CreateOrderResult>(*this, *reply);
}

// Same path as placement but with PUT. The parameters are built without a failure path, so
// quantity and price are not held against the symbol's limits here.
Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto reply = co_await futures::request<Market>(*this, HttpMethod::Put, "/v1/order", detail::replace_params(request),
                                                   Signing::Signed, "replace_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return futures::read_unified<Market, models::ReplaceOrderResult>(*this, *reply);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    return futures::cancel_order<Market, models::CancelOrderResult>(*this, std::move(request));
}

// The extra parameters are ignored. The last argument hands the shared operation this market's own
// setting for the check, taken from inverse_market.
Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    return futures::cancel_all_orders<Market>(*this, std::move(symbol), inverse_market.cancel_all_check);
}

// Both arguments are passed on, so here the extra parameters do reach the shared operation, unlike
// in cancel_all_orders.
Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return futures::get_open_orders<Market, models::GetOrderResult>(*this, std::move(symbol), std::move(extra_params));
}

// The shared operation gets its COIN-M parts through Market, whose order_params and replace_params
// point to the functions in request_parts.cpp; the second template argument names the record that
// each answered entry is read as.
Task<BatchOutcomes<models::CreateOrderResult>> Client::place_batch_order(std::vector<OrderRequest> requests) const {
    return futures::place_batch_order<Market, models::CreateOrderResult>(*this, std::move(requests));
}

Task<BatchOutcomes<models::ReplaceOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    return futures::replace_batch_order<Market, models::ReplaceOrderResult>(*this, std::move(requests));
}

// Takes the list by value and moves it on, as the other batch operations do, so the returned task
// does not depend on the caller's list.
Task<BatchOutcomes<models::CancelOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return futures::cancel_batch_order<Market, models::CancelOrderResult>(*this, std::move(requests));
}

}  // namespace ri_vevizidav::binance::inverse::rest
