// The single order operations; the batches are in batch_operations.cpp, the open orders and balances in
// account_operations.cpp.

#include "ri_vevizidav/okx/rest/operations.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/requests.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

// Builds the entry, posts it, takes the one order out of the answer and joins it with the
// request's own terms. The request is held by value so that it survives the suspension at
// co_await; the connection, the table and the policy are references and must outlive the task.
template <class Table>
Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection& connection, const Table& instruments,
                                                          const OrderPolicy& policy, OrderRequest request) {
    std::string description = "Place order for " + platform::text::debug(request);
    auto entry = order_entry(instruments, request, policy);
    // Leaving before the co_await means a refused entry never reaches the network.
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CreateOrderResult>(connection, "/api/v5/trade/order", std::move(*entry),
                                                                  "place_order", std::move(description), order_prefix);
    auto placed = single_entry(std::move(answer), order_prefix);
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    // The request is still whole here, since order_entry only read it; the unified order takes its
    // terms from it.
    auto order = models::to_unified_order(std::move(*placed), request, policy.exchange, policy.report);
    // An empty flag says that the market has no such notion, which differs from an order reported
    // as not reduce-only.
    if (policy.reduce_only == ReduceOnlyForm::Omitted) order.is_reduce_only.reset();
    co_return order;
}

// Takes the contract table only, so no template is needed. Unlike a placement, the result is built
// without the policy's report rules.
Task<UnifiedOrder<models::ReplaceOrderResult>> replace_order(const Connection& connection,
                                                             const models::InstrumentTable& instruments,
                                                             const OrderPolicy& policy, ReplaceOrderRequest request) {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto entry = amend_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer =
        co_await post_orders<models::ReplaceOrderResult>(connection, "/api/v5/trade/amend-order", std::move(*entry),
                                                         "replace_order", std::move(description), order_prefix);
    auto amended = single_entry(std::move(answer), order_prefix);
    if (!amended) co_return std::unexpected(std::move(amended.error()));
    co_return models::to_unified_order(std::move(*amended), request, policy.exchange);
}

// No instrument table is asked for: a cancel carries no size, so an order can be cancelled even
// when its instrument is not in the loaded list. The result is built from the answer and the
// exchange, without the request's terms.
Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(const Connection& connection, const OrderPolicy& policy,
                                                           CancelOrderRequest request) {
    auto entry = cancel_entry(request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CancelOrderResult>(
        connection, "/api/v5/trade/cancel-order", std::move(*entry), "cancel_order", "Cancel order", cancel_prefix);
    auto cancelled = single_entry(std::move(answer), cancel_prefix);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return models::acknowledged_order(std::move(*cancelled), policy.exchange);
}

// The warning is written when the task is awaited, as the body of an awaitable does not run before
// that.
Task<void> cancel_all_orders(const Connection& connection) {
    KN_LOG_WARN(connection.target(), "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

// The template's body lives in this file, so both instrument tables are instantiated here; another
// table type would need its own line to link.
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection&, const models::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection&,
                                                                   const models::spot::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
}  // namespace ri_vevizidav::okx
