#include "ri_vevizidav/okx/rest/operations.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"
#include "ri_vevizidav/okx/rest/requests.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view order_prefix = "Unable to parse order: ";
constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

}  // namespace

template <class Table>
Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection& connection, const Table& instruments,
                                                          const OrderPolicy& policy, OrderRequest request) {
    std::string description = "Place order for " + platform::text::debug(request);
    auto entry = order_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CreateOrderResult>(connection, "/api/v5/trade/order", std::move(*entry),
                                                                  "place_order", std::move(description), order_prefix);
    auto placed = single_entry(std::move(answer), order_prefix);
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    auto order = models::to_unified_order(std::move(*placed), request, policy.exchange, policy.report);
    if (policy.reduce_only == ReduceOnlyForm::Omitted) order.is_reduce_only.reset();
    co_return order;
}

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

template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection& connection,
                                                                      const Table& instruments,
                                                                      const OrderPolicy& policy,
                                                                      std::vector<OrderRequest> requests) {
    std::string description = "Place order for " + platform::text::debug(requests);
    auto entries =
        batch_entries(requests, [&](const OrderRequest& request) { return order_entry(instruments, request, policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CreateBatchOrderResult>(connection, "/api/v5/trade/batch-orders",
                                                                       std::move(*entries), "place_batch_order",
                                                                       std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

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

Task<void> cancel_all_orders(const Connection& connection) {
    KN_LOG_WARN(connection.target(), "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> get_open_orders(
    const Connection& connection, const OrderPolicy& policy, OpenOrderQuery query, std::optional<CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    std::optional<std::string> inst_id;
    if (symbol) {
        auto id = instrument_id(*symbol, extra_params, policy);
        if (!id) co_return std::unexpected(std::move(id.error()));
        inst_id = std::move(*id);
    }
    auto params = open_order_query(std::move(inst_id), query.inst_type, extra_params, query.limit_refusal);
    if (!params) co_return std::unexpected(std::move(params.error()));
    auto answer =
        co_await get_records<models::GetOrderResult>(connection, "/api/v5/trade/orders-pending", &*params, nullptr,
                                                     "get_open_orders", "Get all order", order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(std::move(answer->result), policy.exchange, query.contract_sizes,
                                        policy.report);
}

Result<std::uint8_t> check_limit(std::string_view value, std::uint8_t max, std::string_view refusal) {
    auto number = zq_core::utils::parse_u64_text(value);
    std::string failure;
    if (!number) {
        failure = number.error();
    } else if (*number > 255) {
        failure = "number too large to fit in target type";
    } else if (*number < 1 || *number > max) {
        if (!refusal.empty()) return std::unexpected(GeneralError(std::string(refusal)));
        return std::unexpected(
            GeneralError("Invalid limit request params input, must within 1 to " + std::to_string(max) + "!"));
    } else {
        return static_cast<std::uint8_t>(*number);
    }
    std::string message = "Unable to parse limit value: ";
    platform::text::write_str_debug(message, value);
    message.append(", error: ");
    message.append(failure);
    return std::unexpected(GeneralError(std::move(message)));
}

Result<QueryParams> open_order_query(std::optional<std::string> inst_id, std::string_view inst_type,
                                     const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                     std::string_view limit_refusal) {
    // The filters a caller may give, passed as written.
    static constexpr std::string_view filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};
    QueryParams params;
    if (inst_id) params["instId"] = std::move(*inst_id);
    params["instType"] = std::string(inst_type);
    if (!extra_params) return params;
    for (const std::string_view key : filters) {
        const auto found = extra_params->find(std::string(key));
        if (found != extra_params->end()) params[std::string(key)] = found->second;
    }
    const auto limit = extra_params->find("limit");
    if (limit != extra_params->end()) {
        auto checked = check_limit(limit->second, 100, limit_refusal);
        if (!checked) return std::unexpected(std::move(checked.error()));
        params["limit"] = limit->second;
    }
    return params;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_balances(const Connection& connection,
                                                                std::optional<std::vector<std::string>> currencies,
                                                                zq_core::domain::Exchange exchange) {
    QueryLists lists;
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto answer = co_await get_records<models::GetBalanceResult>(connection, "/api/v5/account/balance", nullptr, &lists,
                                                                 "get_account_balance", "Get Balance",
                                                                 "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange);
}

template Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection&, const models::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection&,
                                                                   const models::spot::InstrumentTable&,
                                                                   const OrderPolicy&, OrderRequest);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection&,
                                                                               const models::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(const Connection&,
                                                                               const models::spot::InstrumentTable&,
                                                                               const OrderPolicy&,
                                                                               std::vector<OrderRequest>);

}  // namespace ri_vevizidav::okx
