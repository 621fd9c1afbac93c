/*
 * Builds OKX order requests, sends them and turns the answers into unified orders, batch outcomes
 * and balances. An operation first makes its JSON entries or its query, then awaits post_json or
 * get_json, which build the address, add the environment's parameters, call the REST client and
 * log the answer. Single orders are then read through single_entry, which also applies the entry's
 * own verdict, while batches and lists convert the whole result. A failed step ends the operation
 * with its error. Nothing is kept between calls: the connection, instrument tables and policies
 * belong to the caller.
 */
#include "ri_vevizidav/okx/rest_operations.h"

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"

namespace ri_vevizidav::okx {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;
using HeaderParams = zq_core::client::rest::HeaderParams;
using zq_core::client::rest::RestResponse;

namespace {

constexpr std::string_view order_prefix = "Unable to parse order: ";
constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

// The open-order query parameters a caller may give, passed as written.
constexpr std::string_view open_order_filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};

using Reply = boost::asio::awaitable<std::expected<RestResponse, GeneralError>>;

// A signed POST of `payload` with the client's environment, its answer logged.
Reply post_json(Caller caller, std::string_view path, json::Value payload, std::string_view name,
                std::string description) {
    // An address that cannot be built ends the call before anything is sent. Its error goes out as
    // it is, while the REST client's error below has to pass through request_failure to become a
    // GeneralError.
    auto uri = build_url(caller.host, path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> body(std::move(payload));
    std::optional<HeaderParams> extra(environment_params(caller.environment));
    auto reply =
        co_await caller.rest->post(std::move(address), std::move(body), std::move(extra), name, std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    // Logged before the caller parses it, so an answer that then fails to read can still be found
    // in the log.
    log_raw_response(caller.log_target, name, *reply);
    co_return std::move(*reply);
}

// The first entry of an order answer, failed with OKX's verdict on it.
template <class Entry>
Result<Entry> single_entry(const RestResponse& reply, std::string_view prefix) {
    // The true lets top-level codes 1 and 2 through, so that the entry's own verdict decides. With
    // code 1 and an entry whose verdict is not "0", the envelope reads, first_item takes the entry
    // and accepted turns its code and message into the error. Without the flag the caller would
    // get only the general error of code 1. An answer with no entry fails under the given prefix.
    auto answer = read_answer<Entry>(reply, prefix, true);
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), prefix);
    if (!first) return std::unexpected(std::move(first.error()));
    return accepted(std::move(*first));
}

}  // namespace

// An asio awaitable starts running only when it is awaited, so what params, lists and the string
// views point to must live until the co_await ends. The operations below keep their queries as
// locals of their own coroutine, which meets this.
Reply get_json(Caller caller, std::string_view path, const QueryParams* params, const QueryLists* lists,
               std::string_view name, std::string description) {
    auto uri = build_url(caller.host, path, params, lists);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> extra(environment_params(caller.environment));
    auto reply =
        co_await caller.rest->get(std::move(address), std::nullopt, std::move(extra), name, std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(caller.log_target, name, *reply);
    co_return std::move(*reply);
}

// The request is held by value because it is needed again after the answer, when its fields fill
// the unified order. The instrument table and the policy are references and must outlive the
// awaited call.
template <class Table>
Task<UnifiedOrder<models::CreateOrderResult>> place_order(Caller caller, const Table& instruments, OrderRequest request,
                                                          const OrderPolicy& policy) {
    std::string description = "Place order for " + platform::text::debug(request);
    // The entry is built and checked against the instrument table and the policy first, so a
    // refused order never reaches OKX.
    auto entry = order_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto reply = co_await post_json(caller, "/api/v5/trade/order", json::Value(std::move(*entry)), "place_order",
                                    std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto placed = single_entry<models::CreateOrderResult>(*reply, order_prefix);
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    auto order = models::to_unified_order(std::move(*placed), request, policy.exchange);
    // The conversion works from the request and knows nothing of the policy's form, so the flag is
    // cleared here for markets whose orders carry none.
    if (policy.reduce_only == ReduceOnlyForm::Omitted) order.is_reduce_only.reset();
    co_return order;
}

template <class Table>
Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Caller caller, const Table& instruments,
                                                                      std::vector<OrderRequest> requests,
                                                                      const OrderPolicy& policy) {
    std::string description = "Place order for " + platform::text::debug(requests);
    json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = order_entry(instruments, request, policy);
        // One refused request fails the whole batch before sending. If the second of three is
        // refused, the first is not placed either, and the caller gets that one error instead of a
        // list of outcomes.
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto reply = co_await post_json(caller, "/api/v5/trade/batch-orders", json::Value(std::move(entries)),
                                    "place_batch_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // With true, a batch answered with top-level code 1 or 2 still yields its entries, so orders
    // that were placed are reported beside those that were refused. Another non-zero code, say 5,
    // fails the batch as a whole.
    auto answer = read_answer<models::CreateBatchOrderResult>(*reply, order_prefix, true);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // Entries are not passed through accepted here: a refused one becomes an outcome of its own
    // and does not hide the others.
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// The template bodies are in this source file, so each table type a market client uses has to be
// instantiated here. A new table type without its own pair of lines fails at link time.
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(Caller, const models::InstrumentTable&, OrderRequest,
                                                                   const OrderPolicy&);
template Task<UnifiedOrder<models::CreateOrderResult>> place_order(Caller, const models::spot::InstrumentTable&,
                                                                   OrderRequest, const OrderPolicy&);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Caller, const models::InstrumentTable&,
                                                                               std::vector<OrderRequest>,
                                                                               const OrderPolicy&);
template Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(Caller,
                                                                               const models::spot::InstrumentTable&,
                                                                               std::vector<OrderRequest>,
                                                                               const OrderPolicy&);

Task<UnifiedOrder<models::ReplaceOrderResult>> replace_order(Caller caller, const models::InstrumentTable& instruments,
                                                             ReplaceOrderRequest request, const OrderPolicy& policy) {
    std::string description = "Replace order for " + platform::text::debug(request);
    // amend_entry takes the request by reference and leaves it whole, as the conversion after the
    // answer reads it again.
    auto entry = amend_entry(instruments, request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto reply = co_await post_json(caller, "/api/v5/trade/amend-order", json::Value(std::move(*entry)),
                                    "replace_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto amended = single_entry<models::ReplaceOrderResult>(*reply, order_prefix);
    if (!amended) co_return std::unexpected(std::move(amended.error()));
    co_return models::to_unified_order(std::move(*amended), request, policy.exchange);
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(Caller caller,
                                                                         const models::InstrumentTable& instruments,
                                                                         std::vector<ReplaceOrderRequest> requests,
                                                                         const OrderPolicy& policy) {
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = amend_entry(instruments, request, policy);
        // As with placing, one refused amendment stops the loop, and none of the batch is sent.
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto reply = co_await post_json(caller, "/api/v5/trade/amend-batch-orders", json::Value(std::move(entries)),
                                    "replace_batch_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::ReplaceBatchOrderResult>(*reply, order_prefix, true);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// No instrument table is needed, since the entry is made from the request and the policy alone.
// The unified order is likewise built from OKX's acknowledgement without the request, so it has
// less to draw on than a placed or amended one.
Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(Caller caller, CancelOrderRequest request,
                                                           const OrderPolicy& policy) {
    auto entry = cancel_entry(request, policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto reply = co_await post_json(caller, "/api/v5/trade/cancel-order", json::Value(std::move(*entry)),
                                    "cancel_order", "Cancel order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto cancelled = single_entry<models::CancelOrderResult>(*reply, cancel_prefix);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return models::acknowledged_order(std::move(*cancelled), policy.exchange);
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(Caller caller,
                                                                       std::vector<CancelOrderRequest> requests,
                                                                       const OrderPolicy& policy) {
    json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = cancel_entry(request, policy);
        // A request that gives no valid entry fails the batch before sending, so the orders named
        // by the other requests stay uncancelled.
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto reply = co_await post_json(caller, "/api/v5/trade/cancel-batch-orders", json::Value(std::move(entries)),
                                    "cancel_batch_order", "Cancel batch order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Codes 1 and 2 pass here too, leaving each cancellation's verdict in its entry; parse
    // failures carry the cancel prefix.
    auto answer = read_answer<models::CancelBatchOrderResult>(*reply, cancel_prefix, true);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), policy.exchange);
}

// Being a coroutine, it logs and fails when awaited, not when called, so log_target must still be
// valid then.
Task<void> cancel_all_orders(std::string_view log_target) {
    KN_LOG_WARN(log_target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> get_open_orders(Caller caller,
                                                                        std::optional<CurrencyPair> symbol,
                                                                        std::optional<ExtraParams> extra_params,
                                                                        OpenOrderQuery query) {
    QueryParams params;
    // Without a pair, instId is left out and the query covers the whole instrument type.
    if (symbol) params["instId"] = symbol->to_exchange_symbol(query.exchange);
    params["instType"] = std::string(query.inst_type);
    if (extra_params) {
        // Only listed keys are copied and others are dropped without an error. An "instId" or
        // "instType" among the extra parameters therefore cannot replace the values set above.
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
        const auto limit = extra_params->find("limit");
        if (limit != extra_params->end()) {
            // The limit is checked before sending: "100" passes, "101" ends the call with the
            // refusal text. The caller's own text is sent on, not the checked result.
            auto checked = check_limit(limit->second, 100, query.limit_refusal);
            if (!checked) co_return std::unexpected(std::move(checked.error()));
            params["limit"] = limit->second;
        }
    }
    auto reply =
        co_await get_json(caller, "/api/v5/trade/orders-pending", &params, nullptr, "get_open_orders", "Get all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // No per-entry flag here, so codes 1 and 2 fail like other non-zero codes. An empty list is no
    // failure, as no first item is taken.
    auto answer = read_answer<models::GetOrderResult>(*reply, order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // A null contract_sizes means that OKX's quantities are already in base units.
    co_return models::to_unified_orders(std::move(answer->result), query.exchange, query.contract_sizes);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    Caller caller, std::optional<std::vector<std::string>> currencies, zq_core::domain::Exchange exchange) {
    QueryLists lists;
    // Without currencies the list stays empty and no "ccy" is asked for, which differs from naming
    // some, such as BTC and ETH, sent as "BTC,ETH".
    if (currencies) lists["ccy"] = std::move(*currencies);
    auto reply =
        co_await get_json(caller, "/api/v5/account/balance", nullptr, &lists, "get_account_balance", "Get Balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::GetBalanceResult>(*reply, "Unable to parse balance: ");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balance(answer->result, exchange);
}

}  // namespace ri_vevizidav::okx
