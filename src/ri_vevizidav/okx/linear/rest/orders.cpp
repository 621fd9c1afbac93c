// Placing, amending and cancelling orders (single and in batches) through the shared OKX order operations under the
// linear-swap policy, and the open orders.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/linear/rest/client.h"

namespace ri_vevizidav::okx::linear::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view order_prefix = "Unable to parse order: ";

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    co_return co_await okx::place_order(route(), symbol_info_, linear_swap_policy, std::move(request));
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    co_return co_await okx::replace_order(route(), symbol_info_, linear_swap_policy, std::move(request));
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    co_return co_await okx::cancel_order(route(), linear_swap_policy, std::move(request));
}

Task<void> Client::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    KN_LOG_WARN(log_target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::string> inst_id;
    if (symbol) inst_id = symbol->to_exchange_symbol(exchange_value);
    auto params = open_order_query(std::move(inst_id), "SWAP", extra_params);
    if (!params) co_return std::unexpected(std::move(params.error()));
    auto answer = co_await get_records<models::GetOrderResult>(
        route(), "/api/v5/trade/orders-pending", &*params, nullptr, "get_open_orders", "Get all order", order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(std::move(answer->result), exchange_value, &symbol_info_);
}

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<OrderRequest> requests) const {
    co_return co_await okx::place_batch_order(route(), symbol_info_, linear_swap_policy, std::move(requests));
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    co_return co_await okx::cancel_batch_order(route(), linear_swap_policy, std::move(requests));
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    co_return co_await okx::replace_batch_order(route(), symbol_info_, linear_swap_policy, std::move(requests));
}

}  // namespace ri_vevizidav::okx::linear::rest
