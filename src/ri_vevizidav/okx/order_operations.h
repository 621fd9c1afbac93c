#pragma once

// The order operations of every OKX market client: each entry built and checked by the order-entry builder under
// the market's policy before anything is sent, then posted on the client's route. OKX judges each order of an
// answer on its own ("sCode"): a single order fails with its verdict, and a batch reports it per entry beside the
// orders it placed. A code-0 answer without the single order's entry is a ParsingError.

#include <vector>

#include "ri_vevizidav/okx/order_entry.h"
#include "ri_vevizidav/okx/rest_support.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx {

template <class Entry>
using BatchOutcomes = std::vector<models::BatchOrderOutcome<Entry>>;

// The unified order carries the request's terms and pair ("BTC/USDT").
Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(Route route,
                                                                           const models::InstrumentTable& instruments,
                                                                           const OrderPolicy& policy,
                                                                           zq_core::domain::OrderRequest request);
Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
    Route route, const models::InstrumentTable& instruments, const OrderPolicy& policy,
    zq_core::domain::ReplaceOrderRequest request);
Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    Route route, const OrderPolicy& policy, zq_core::domain::CancelOrderRequest request);

Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
    Route route, const models::InstrumentTable& instruments, const OrderPolicy& policy,
    std::vector<zq_core::domain::OrderRequest> requests);
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
    Route route, const models::InstrumentTable& instruments, const OrderPolicy& policy,
    std::vector<zq_core::domain::ReplaceOrderRequest> requests);
Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
    Route route, const OrderPolicy& policy, std::vector<zq_core::domain::CancelOrderRequest> requests);

}  // namespace ri_vevizidav::okx
