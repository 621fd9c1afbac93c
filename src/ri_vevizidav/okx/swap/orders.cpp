// Placing, amending and cancelling orders (single and in batches) and the open orders. Every entry is built and
// checked by the OKX order-entry builder with the market's policy before anything is sent; OKX judges each
// order of an answer on its own ("sCode"), so a single order fails with its verdict and a batch reports it per
// entry beside the orders it placed.

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/swap/client.h"

namespace ri_vevizidav::okx::swap {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;
using HeaderParams = zq_core::client::rest::HeaderParams;

namespace {

// These prefixes go to the answer reader and to the step that picks the first entry, so both
// failures start with the same words.
constexpr std::string_view order_prefix = "Unable to parse order: ";
constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

// The open-order query parameters a caller may give, passed as written.
constexpr std::string_view open_order_filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};

}  // namespace

// The template is defined in this source file, so it can only be used by methods defined here.
// `Payload` is one entry or an array of entries; both become the JSON body. `name` and
// `parse_prefix` are views that are read again after the request returns, so the text behind them
// must live until the call ends; the callers pass literals and constants.
template <class Entry, class Payload>
Task<models::Response<Entry>> SwapClient::post_orders(std::string_view path, Payload payload, std::string_view name,
                                                      std::string description, std::string_view parse_prefix) const {
    auto uri = url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> body(json::Value(std::move(payload)));
    std::optional<HeaderParams> extra(environment_params(env_));
    auto reply =
        co_await rest_client_.post(std::move(address), std::move(body), std::move(extra), name, std::move(description));
    // A failure here means that no usable reply came back. OKX's verdicts on orders sit inside a
    // reply and are handled by the callers.
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(market_->log_target, name, *reply);
    co_return read_answer<Entry>(*reply, parse_prefix, true);
}

// The request is not moved at any step, because the unified order at the end is made from the
// answer together with the request.
Task<UnifiedOrder<models::CreateOrderResult>> SwapClient::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    // The entry is built from the instrument table loaded at opening, so an order that fails the
    // builder's checks ends here and no request is sent.
    auto entry = order_entry(symbol_info_, request, *market_->policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CreateOrderResult>("/api/v5/trade/order", std::move(*entry),
                                                                  "place_order", std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // One order was sent, so only the first entry of the answer is looked at.
    auto first = first_item(std::move(*answer), order_prefix);
    if (!first) co_return std::unexpected(std::move(first.error()));
    // An answer can be read without error and still hold a refused order. This step turns such a
    // refusal into an error; without it a refused order would be returned as a placed one.
    auto placed = accepted(std::move(*first));
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    co_return models::to_unified_order(std::move(*placed), request, market_->exchange, market_->report);
}

// The market's setting is tested before the entry is built, so a market without single amendments
// gets the same refusal whatever the request holds. From there on the steps are those of
// place_order, with the amend entry and its own path.
Task<UnifiedOrder<models::ReplaceOrderResult>> SwapClient::replace_order(ReplaceOrderRequest request) const {
    if (!market_->single_amendment) {
        co_return std::unexpected(
            GeneralError(platform::text::debug(market_->exchange) + " does not support replace_order"));
    }
    std::string description = "Replace order for " + platform::text::debug(request);
    auto entry = amend_entry(symbol_info_, request, *market_->policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::ReplaceOrderResult>(
        "/api/v5/trade/amend-order", std::move(*entry), "replace_order", std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), order_prefix);
    if (!first) co_return std::unexpected(std::move(first.error()));
    auto amended = accepted(std::move(*first));
    if (!amended) co_return std::unexpected(std::move(amended.error()));
    co_return models::to_unified_order(std::move(*amended), request, market_->exchange);
}

// The entry comes from the request and the policy alone; the instrument table is not needed to
// cancel. The result is made from OKX's acknowledgement and the exchange, so it does not repeat
// fields of the request.
Task<UnifiedOrder<models::CancelOrderResult>> SwapClient::cancel_order(CancelOrderRequest request) const {
    auto entry = cancel_entry(request, *market_->policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto answer = co_await post_orders<models::CancelOrderResult>("/api/v5/trade/cancel-order", std::move(*entry),
                                                                  "cancel_order", "Cancel order", cancel_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), cancel_prefix);
    if (!first) co_return std::unexpected(std::move(first.error()));
    auto cancelled = accepted(std::move(*first));
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return models::acknowledged_order(std::move(*cancelled), market_->exchange);
}

// Both arguments are ignored. The refusal is also logged as a warning, so it shows up even when a
// caller drops the error.
Task<void> SwapClient::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    KN_LOG_WARN(market_->log_target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

// Without a pair the query covers every swap instrument, because "instType" is sent in both cases.
Task<std::vector<UnifiedOrder<models::GetOrderResult>>> SwapClient::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    if (symbol) params["instId"] = symbol->to_exchange_symbol(market_->exchange);
    params["instType"] = "SWAP";
    if (extra_params) {
        // Only the listed names are copied from the extra parameters. Others are ignored without
        // an error: an "instId" given there does not replace the one taken from `symbol`.
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
        // The limit is kept out of the list above because it is checked before sending: "100" is
        // accepted, while "101" ends the call with an error and no request. The caller's own text
        // is sent, not a number made from it.
        const auto limit = extra_params->find("limit");
        if (limit != extra_params->end()) {
            auto checked = check_limit(limit->second);
            if (!checked) co_return std::unexpected(std::move(checked.error()));
            params["limit"] = limit->second;
        }
    }
    auto uri = url("/api/v5/trade/orders-pending", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> extra(environment_params(env_));
    std::string description = "Get all order";
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(extra), "get_open_orders",
                                           std::move(description));
    if (!reply) co_return std::unexpected(request_failure(std::move(reply.error())));
    log_raw_response(market_->log_target, "get_open_orders", *reply);
    auto answer = read_answer<models::GetOrderResult>(*reply, order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // All entries of the answer are converted, not just the first. The instrument table goes along
    // because the quantities are reported in the unit in which orders are placed.
    co_return models::to_unified_orders(std::move(answer->result), market_->exchange, &symbol_info_, market_->report);
}

// The batch is checked as a whole before it is sent: if the second of three requests fails its
// check, the call ends with that error and none of the three reaches OKX. The number of requests
// is not checked here, so an empty list is posted as an empty array.
Task<BatchOutcomes<models::CreateBatchOrderResult>> SwapClient::place_batch_order(
    std::vector<OrderRequest> requests) const {
    std::string description = "Place order for " + platform::text::debug(requests);
    json::Value::Array entries;
    entries.reserve(requests.size());
    // The entries keep the order of the requests.
    for (const auto& request : requests) {
        auto entry = order_entry(symbol_info_, request, *market_->policy);
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto answer = co_await post_orders<models::CreateBatchOrderResult>(
        "/api/v5/trade/batch-orders", std::move(entries), "place_batch_order", std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // There is no accepted() step as in place_order: a refused entry must not hide the orders
    // placed beside it, so the call succeeds and each outcome has to be looked at. The requests
    // are not passed on, so an outcome is made from the answer alone.
    co_return models::to_batch_outcomes(std::move(answer->result), market_->exchange);
}

// Works like place_batch_order: one entry that cannot be built stops the whole batch before
// sending, and later refusals by OKX are reported per entry.
Task<BatchOutcomes<models::CancelBatchOrderResult>> SwapClient::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = cancel_entry(request, *market_->policy);
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto answer =
        co_await post_orders<models::CancelBatchOrderResult>("/api/v5/trade/cancel-batch-orders", std::move(entries),
                                                             "cancel_batch_order", "Cancel batch order", cancel_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), market_->exchange);
}

// Does not look at single_amendment, so a market that refuses replace_order can still amend
// through this method, also with a list of one request.
Task<BatchOutcomes<models::ReplaceBatchOrderResult>> SwapClient::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    json::Value::Array entries;
    entries.reserve(requests.size());
    // Each amendment is checked against the instrument table and the policy, as in replace_order,
    // and the first failure ends the call before anything is sent.
    for (const auto& request : requests) {
        auto entry = amend_entry(symbol_info_, request, *market_->policy);
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    auto answer = co_await post_orders<models::ReplaceBatchOrderResult>("/api/v5/trade/amend-batch-orders",
                                                                        std::move(entries), "replace_batch_order",
                                                                        std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), market_->exchange);
}

}  // namespace ri_vevizidav::okx::swap
