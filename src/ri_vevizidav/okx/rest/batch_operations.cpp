// The batch order operations every OKX market sends alike.

#include "ri_vevizidav/okx/rest/operations.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/requests.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;

// Table is whatever instrument table order_entry accepts; the steps after the entries are built
// don't depend on it. The connection, the table and the policy are references held by a coroutine,
// so the caller must keep them alive until the task has finished. The requests are taken by value
// and live in the coroutine's own frame.
template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection& connection,
                                                                      const Table& instruments,
                                                                      const OrderPolicy& policy,
                                                                      std::vector<OrderRequest> requests) {
    // Written from the requests, not from the entries that get posted, so the description shows
    // the orders in the caller's terms.
    std::string description = "Place order for " + platform::text::debug(requests);
    auto entries =
        batch_entries(requests, [&](const OrderRequest& request) { return order_entry(instruments, request, policy); });
    // An error from building the entries ends the call ahead of post_orders: the caller gets that
    // error and this call has posted nothing.
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CreateBatchOrderResult>(connection, "/api/v5/trade/batch-orders",
                                                                       std::move(*entries), "place_batch_order",
                                                                       std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // Getting this far means the answer as a whole was read, not that OKX accepted each order: a
    // refused order shows in its own outcome, so callers must look at the entries too. The policy
    // is read here again, after the wait for the answer.
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// Takes the same path as place_batch_order, with amend_entry building the entries. It accepts one
// table type only, so it is an ordinary function and needs no instantiation at the end of the
// file.
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(const Connection& connection,
                                                                         const models::InstrumentTable& instruments,
                                                                         const OrderPolicy& policy,
                                                                         std::vector<ReplaceOrderRequest> requests) {
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    auto entries = batch_entries(
        requests, [&](const ReplaceOrderRequest& request) { return amend_entry(instruments, request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::ReplaceBatchOrderResult>(connection, "/api/v5/trade/amend-batch-orders",
                                                                        std::move(*entries), "replace_batch_order",
                                                                        std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// No instrument table is needed, as cancel_entry works from the request and the policy alone. The
// description is a fixed text that doesn't name the orders, and failures are reported under
// cancel_prefix, not order_prefix.
Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(const Connection& connection,
                                                                       const OrderPolicy& policy,
                                                                       std::vector<CancelOrderRequest> requests) {
    auto entries =
        batch_entries(requests, [&](const CancelOrderRequest& request) { return cancel_entry(request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CancelBatchOrderResult>(connection, "/api/v5/trade/cancel-batch-orders",
                                                                       std::move(*entries), "cancel_batch_order",
                                                                       "Cancel batch order", cancel_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// The template's body is visible only in this source file, so callers elsewhere can link only with
// the table types instantiated here. Supporting another table takes a further instantiation.
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection&,
                                                                               const models::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);
// The spot table is a distinct type, so it needs its own instantiation.
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection&,
                                                                               const models::spot::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);

}  // namespace ri_vevizidav::okx
