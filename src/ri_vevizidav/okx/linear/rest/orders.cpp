// Placing, amending and cancelling orders (single and in batches) and the open orders: the OKX operations of
// rest_operations.h with the linear-swap policy. Open orders come back in base units (OKX's contract counts times
// the contract value), the unit orders are placed in.

#include "ri_vevizidav/okx/linear/rest/client.h"

namespace ri_vevizidav::okx::linear::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    return okx::place_order(caller(), symbol_info_, std::move(request), linear_swap_policy);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    return okx::replace_order(caller(), symbol_info_, std::move(request), linear_swap_policy);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    return okx::cancel_order(caller(), std::move(request), linear_swap_policy);
}

Task<void> Client::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    return okx::cancel_all_orders(log_target);
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return okx::get_open_orders(caller(), std::move(symbol), std::move(extra_params),
                                OpenOrderQuery{"SWAP", exchange_value, &symbol_info_});
}

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<OrderRequest> requests) const {
    return okx::place_batch_order(caller(), symbol_info_, std::move(requests), linear_swap_policy);
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return okx::cancel_batch_order(caller(), std::move(requests), linear_swap_policy);
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    return okx::replace_batch_order(caller(), symbol_info_, std::move(requests), linear_swap_policy);
}

}  // namespace ri_vevizidav::okx::linear::rest
