// Amending orders (single and in batches) and the open orders of the swap markets, through the shared OKX order
// operations with the market's policy.

#include "ri_vevizidav/okx/rest/swap_client.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::swap {

using zq_core::domain::CurrencyPair;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

Task<UnifiedOrder<models::ReplaceOrderResult>> SwapClient::replace_order(ReplaceOrderRequest request) const {
    if (!market_->single_amendment) co_return std::unexpected(not_offered(" does not support replace_order"));
    co_return co_await okx::replace_order(connection_, symbol_info_, policy(), std::move(request));
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> SwapClient::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    const OpenOrderQuery query{.inst_type = "SWAP", .contract_sizes = &symbol_info_, .listings = this};
    co_return co_await okx::get_open_orders(connection_, policy(), query, std::move(symbol), std::move(extra_params));
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> SwapClient::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    return okx::replace_batch_order(connection_, symbol_info_, policy(), std::move(requests));
}

}  // namespace ri_vevizidav::okx::swap
