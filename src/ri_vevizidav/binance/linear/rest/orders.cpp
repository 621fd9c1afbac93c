// Placing, amending and cancelling orders, single and in batches, and the open orders. What the two futures
// markets do alike is in rest/futures_operations.h.

#include "platform/log/log.h"
#include "platform/net/http/masked_url.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::binance::linear::rest {

using detail::Market;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

// The request moves into the shared futures code, which gets the market through the Market type
// and the answer's record type as a template argument.
Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    return futures::place_order<Market, models::CreateOrderResult>(*this, std::move(request));
}

// Runs its steps here instead of forwarding: build the parameters, sign, send as PUT, then read
// the answer into a unified order. A signing or sending error is returned unchanged.
Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    QueryParams params = detail::replace_params(request);
    auto uri = url("/fapi/v1/order", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    // The URL is logged with its signature masked, and before it is moved into the request below.
    KN_LOG_DEBUG(log_target, "{}", platform::net::http::masked_signature(*uri));
    // The description can still read the request because replace_params was given it without a
    // move.
    std::string description = "Replace order for " + platform::text::debug(request);
    std::string address = std::move(*uri);
    auto reply =
        co_await connection_.send(HttpMethod::Put, std::move(address), "replace_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return futures::read_unified<Market, models::ReplaceOrderResult>(*this, *reply);
}

// Forwards like place_order; the awaitable refers to this client, which must stay alive until it
// completes.
Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    return futures::cancel_order<Market, models::CancelOrderResult>(*this, std::move(request));
}

// Extra parameters are not read. How the answer is checked comes from the market row's
// cancel_all_check, so a change there changes this call.
Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    return futures::cancel_all_orders<Market>(*this, std::move(symbol), linear_market.cancel_all_check);
}

// The pair stays optional on the way through, so the case without one is decided in the shared
// code, not here.
Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return futures::get_open_orders<Market, models::GetOrderResult>(*this, std::move(symbol), std::move(extra_params));
}

// The list is passed on whole, including an empty one; this method checks no entry itself.
Task<BatchOutcomes<models::CreateOrderResult>> Client::place_batch_order(std::vector<OrderRequest> requests) const {
    return futures::place_batch_order<Market, models::CreateOrderResult>(*this, std::move(requests));
}

// Same path as placing a batch, but the answer's elements are read as ReplaceOrderResult.
Task<BatchOutcomes<models::ReplaceOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    return futures::replace_batch_order<Market, models::ReplaceOrderResult>(*this, std::move(requests));
}

// The rule that entries agree on pair and kind of id is not tested in this body, which only moves
// the list on.
Task<BatchOutcomes<models::CancelOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return futures::cancel_batch_order<Market, models::CancelOrderResult>(*this, std::move(requests));
}

}  // namespace ri_vevizidav::binance::linear::rest
