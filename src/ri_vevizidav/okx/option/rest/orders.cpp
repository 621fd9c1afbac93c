// Placing, amending and cancelling option orders (single and in batches) through the shared OKX order operations under the
// option policy, and the open orders.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/option/rest/client.h"

namespace ri_vevizidav::okx::option::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view order_prefix = "Unable to parse order: ";

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    auto id = option_instrument_id(request.currency_pair, request.extra_params);
    auto order = co_await okx::place_order(route(), symbol_info_, option_policy, std::move(request));
    if (!order) co_return std::unexpected(std::move(order.error()));
    // The order was named, so its id formed.
    if (id) order->symbol = std::move(*id);
    co_return std::move(*order);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    co_return co_await okx::replace_order(route(), symbol_info_, option_policy, std::move(request));
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    co_return co_await okx::cancel_order(route(), option_policy, std::move(request));
}

Task<void> Client::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    KN_LOG_WARN(log_target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::string> inst_id;
    if (symbol) {
        auto id = option_instrument_id(*symbol, extra_params);
        if (!id) co_return std::unexpected(std::move(id.error()));
        inst_id = std::move(*id);
    }
    auto params = open_order_query(std::move(inst_id), "OPTION", extra_params);
    if (!params) co_return std::unexpected(std::move(params.error()));
    auto answer = co_await get_records<models::GetOrderResult>(
        route(), "/api/v5/trade/orders-pending", &*params, nullptr, "get_open_orders", "Get all order", order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(std::move(answer->result), exchange_value, nullptr);
}

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<OrderRequest> requests) const {
    co_return co_await okx::place_batch_order(route(), symbol_info_, option_policy, std::move(requests));
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    co_return co_await okx::cancel_batch_order(route(), option_policy, std::move(requests));
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    co_return co_await okx::replace_batch_order(route(), symbol_info_, option_policy, std::move(requests));
}

}  // namespace ri_vevizidav::okx::option::rest
