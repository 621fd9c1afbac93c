/*
 * Carries out the order calls that the OKX market clients share, with the differences between
 * markets passed in as a policy and an instrument table. Placing, amending and cancelling follow
 * one path: the request becomes an entry, the entry is posted, and the answer is converted to
 * unified form. An entry that cannot be built ends the call before anything is posted. Single
 * calls reduce the answer to one entry and fail with it, while batch calls return an outcome for
 * each entry. Listing open orders builds a query instead and reads records.
 */
#include "ri_vevizidav/okx/order_operations.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// Passed both to the posting step and to the reading of the single entry, so the two stages of one
// call share the same wording.
constexpr std::string_view order_prefix = "Unable to parse order: ";
constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

}  // namespace

// The request is held by value because it is needed twice: to build the entry, and again after the
// await to complete the unified order. It must therefore not be moved from in between. `policy` is
// a reference that is read after the await too, so its object has to outlive the task.
template <class Table>
Task<UnifiedOrder<models::CreateOrderResult>> place_order(Route route, const Table& instruments,
                                                          const OrderPolicy& policy, OrderRequest request) {
    // Made up front as an owned string, which is then moved into the posting call.
    std::string description = "Place order for " + platform::text::debug(request);
    auto entry = order_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CreateOrderResult>(route, "/api/v5/trade/order", std::move(*entry),
                                                                  "place_order", std::move(description), order_prefix);
    // Turns the answer into one order or an error. A failed post is handed in unchecked, so the
    // single test below covers both the call and its entry.
    auto placed = single_entry(std::move(answer), order_prefix);
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    auto order = models::to_unified_order(std::move(*placed), request, policy.exchange, policy.report);
    // Where the policy leaves the reduce-only flag out, the order reports no value for it, rather
    // than one that was not sent.
    if (policy.reduce_only == ReduceOnlyForm::Omitted) order.is_reduce_only.reset();
    co_return order;
}

// Same path as placing, but the entry comes from `amend_entry` and the result takes no reporting
// option from the policy. Instruments come from the one table type, so this is no template.
Task<UnifiedOrder<models::ReplaceOrderResult>> replace_order(Route route, const models::InstrumentTable& instruments,
                                                             const OrderPolicy& policy, ReplaceOrderRequest request) {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto entry = amend_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::ReplaceOrderResult>(
        route, "/api/v5/trade/amend-order", std::move(*entry), "replace_order", std::move(description), order_prefix);
    auto amended = single_entry(std::move(answer), order_prefix);
    if (!amended) co_return std::unexpected(std::move(amended.error()));
    co_return models::to_unified_order(std::move(*amended), request, policy.exchange);
}

// Needs no instrument table: the entry is formed from the request and the policy alone, so
// cancelling does not depend on what is listed.
Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(Route route, const OrderPolicy& policy,
                                                           CancelOrderRequest request) {
    auto entry = cancel_entry(request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CancelOrderResult>(
        route, "/api/v5/trade/cancel-order", std::move(*entry), "cancel_order", "Cancel order", cancel_prefix);
    auto cancelled = single_entry(std::move(answer), cancel_prefix);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    // Built from OKX's acknowledgement and the exchange only; the request's own details are not
    // carried into the result.
    co_return models::acknowledged_order(std::move(*cancelled), policy.exchange);
}

// Has two levels of failure. An error in building or posting fails the whole call, whereas a
// verdict on one order is found among the outcomes, so a successful call does not mean that every
// order was accepted.
template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Route route, const Table& instruments,
                                                                      const OrderPolicy& policy,
                                                                      std::vector<OrderRequest> requests) {
    std::string description = "Place order for " + platform::text::debug(requests);
    // The entries are complete before the first suspension, which is why the lambda may capture
    // the table and policy by reference. If this step fails, none of the batch is posted.
    auto entries =
        batch_entries(requests, [&](const OrderRequest& request) { return order_entry(instruments, request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer =
        co_await post_orders<models::CreateBatchOrderResult>(route, "/api/v5/trade/batch-orders", std::move(*entries),
                                                             "place_batch_order", std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// Differs from batch placing in the entry builder and the endpoint; the outcomes are read the same
// way, so callers must check each one.
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(Route route,
                                                                         const models::InstrumentTable& instruments,
                                                                         const OrderPolicy& policy,
                                                                         std::vector<ReplaceOrderRequest> requests) {
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    auto entries = batch_entries(
        requests, [&](const ReplaceOrderRequest& request) { return amend_entry(instruments, request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::ReplaceBatchOrderResult>(route, "/api/v5/trade/amend-batch-orders",
                                                                        std::move(*entries), "replace_batch_order",
                                                                        std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// As with a single cancel, no instrument table is consulted, and the description is a fixed text
// without the requests.
Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(Route route, const OrderPolicy& policy,
                                                                       std::vector<CancelOrderRequest> requests) {
    auto entries =
        batch_entries(requests, [&](const CancelOrderRequest& request) { return cancel_entry(request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CancelBatchOrderResult>(route, "/api/v5/trade/cancel-batch-orders",
                                                                       std::move(*entries), "cancel_batch_order",
                                                                       "Cancel batch order", cancel_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// Sends nothing: it logs a warning under the route's target and fails with the same text. Callers
// who want this effect have to list the open orders and cancel them.
Task<void> cancel_all_orders(Route route) {
    KN_LOG_WARN(route.target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

// Both filters are optional. With a symbol, its instrument id is formed first, and a failure there
// ends the call before any query is sent.
Task<std::vector<UnifiedOrder<models::GetOrderResult>>> get_open_orders(
    Route route, const OrderPolicy& policy, OpenOrderQuery query, std::optional<CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    // Stays empty without a symbol, so the query then names no instrument and is narrowed by the
    // instrument type and the extra parameters.
    std::optional<std::string> inst_id;
    if (symbol) {
        auto id = instrument_id(*symbol, extra_params, policy);
        if (!id) co_return std::unexpected(std::move(id.error()));
        inst_id = std::move(*id);
    }
    // The extra parameters are used here a second time, after helping to name the instrument
    // above. This step can refuse the call as well, still before anything is sent.
    auto params = open_order_query(std::move(inst_id), query.inst_type, extra_params, query.limit_refusal);
    if (!params) co_return std::unexpected(std::move(params.error()));
    // The query is passed by pointer, so `params` must stay alive until the await finishes; as a
    // local of this coroutine it does.
    auto answer = co_await get_records<models::GetOrderResult>(route, "/api/v5/trade/orders-pending", &*params, nullptr,
                                                               "get_open_orders", "Get all order", order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The table behind `contract_sizes` is read only once the answer has arrived, so the caller
    // must keep it alive until then.
    co_return models::to_unified_orders(std::move(answer->result), policy.exchange, query.contract_sizes,
                                        policy.report);
}

// The template bodies are in this source file, so other files can link only to the versions
// instantiated here. A further table type needs its own lines for both single and batch placing.
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(Route, const models::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(Route, const models::spot::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Route, const models::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Route,
                                                                               const models::spot::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);

}  // namespace ri_vevizidav::okx
