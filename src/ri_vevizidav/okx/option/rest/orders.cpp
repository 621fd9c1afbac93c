// Placing, amending and cancelling option orders (single and in batches) and the open orders. Every entry is built
// and checked by the OKX order-entry builder with the option policy before anything is sent; OKX judges each order
// of an answer on its own ("sCode"), so a single order fails with its verdict and a batch reports it per entry
// beside the orders it placed.

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/option/rest/client.h"

namespace ri_vevizidav::okx::option::rest {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view order_prefix = "Unable to parse order: ";
constexpr std::string_view cancel_prefix = "Unable to parse cancel order: ";

// The open-order query parameters a caller may give, passed as written.
constexpr std::string_view open_order_filters[] = {"uly", "instFamily", "ordType", "state", "after", "before"};

// The entries of a batch, each built by `build`; the first that fails ends the batch.
template <class Request, class Build>
Result<json::Value::Array> batch_entries(const std::vector<Request>& requests, Build build) {
    json::Value::Array entries;
    entries.reserve(requests.size());
    for (const auto& request : requests) {
        auto entry = build(request);
        if (!entry) return std::unexpected(std::move(entry.error()));
        entries.emplace_back(std::move(*entry));
    }
    return entries;
}

// The single acknowledgement of an answer, failed with OKX's verdict on it.
template <class Entry>
Result<Entry> single_entry(Result<models::Response<Entry>> answer, std::string_view prefix) {
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto first = first_item(std::move(*answer), prefix);
    if (!first) return std::unexpected(std::move(first.error()));
    return accepted(std::move(*first));
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    auto entry = order_entry(symbol_info_, request, option_policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    const std::string* named = (*entry)["instId"].if_string();
    std::string id = named != nullptr ? *named : std::string();
    auto placed = single_entry(co_await post_orders<models::CreateOrderResult>(route(), "/api/v5/trade/order",
                                                                               std::move(*entry), "place_order",
                                                                               std::move(description), order_prefix),
                               order_prefix);
    if (!placed) co_return std::unexpected(std::move(placed.error()));
    auto order = models::to_unified_order(std::move(*placed), request, exchange_value);
    order.symbol = std::move(id);
    co_return order;
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto entry = amend_entry(symbol_info_, request, option_policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto amended = single_entry(
        co_await post_orders<models::ReplaceOrderResult>(route(), "/api/v5/trade/amend-order", std::move(*entry),
                                                         "replace_order", std::move(description), order_prefix),
        order_prefix);
    if (!amended) co_return std::unexpected(std::move(amended.error()));
    co_return models::to_unified_order(std::move(*amended), request, exchange_value);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    auto entry = cancel_entry(request, option_policy);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    auto cancelled = single_entry(
        co_await post_orders<models::CancelOrderResult>(route(), "/api/v5/trade/cancel-order", std::move(*entry),
                                                        "cancel_order", "Cancel order", cancel_prefix),
        cancel_prefix);
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return models::acknowledged_order(std::move(*cancelled), exchange_value);
}

Task<void> Client::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    KN_LOG_WARN(log_target, "OKX has no [cancel_all_orders]");
    co_return std::unexpected(GeneralError("OKX has no [cancel_all_orders]"));
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    if (symbol) {
        auto id = option_instrument_id(*symbol, extra_params);
        if (!id) co_return std::unexpected(std::move(id.error()));
        params["instId"] = std::move(*id);
    }
    params["instType"] = "OPTION";
    if (extra_params) {
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
        const auto limit = extra_params->find("limit");
        if (limit != extra_params->end()) {
            auto checked = check_limit(limit->second);
            if (!checked) co_return std::unexpected(std::move(checked.error()));
            params["limit"] = limit->second;
        }
    }
    auto answer = co_await get_records<models::GetOrderResult>(route(), "/api/v5/trade/orders-pending", &params,
                                                               nullptr, "get_open_orders", "Get all order",
                                                               order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(std::move(answer->result), exchange_value, nullptr);
}

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<OrderRequest> requests) const {
    std::string description = "Place order for " + platform::text::debug(requests);
    auto entries = batch_entries(
        requests, [&](const OrderRequest& request) { return order_entry(symbol_info_, request, option_policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CreateBatchOrderResult>(
        route(), "/api/v5/trade/batch-orders", std::move(*entries), "place_batch_order", std::move(description),
        order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), exchange_value);
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    auto entries = batch_entries(requests,
                                 [](const CancelOrderRequest& request) { return cancel_entry(request, option_policy); });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::CancelBatchOrderResult>(route(), "/api/v5/trade/cancel-batch-orders",
                                                                       std::move(*entries), "cancel_batch_order",
                                                                       "Cancel batch order", cancel_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), exchange_value);
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    auto entries = batch_entries(requests, [&](const ReplaceOrderRequest& request) {
        return amend_entry(symbol_info_, request, option_policy);
    });
    if (!entries) co_return std::unexpected(std::move(entries.error()));
    auto answer = co_await post_orders<models::ReplaceBatchOrderResult>(
        route(), "/api/v5/trade/amend-batch-orders", std::move(*entries), "replace_batch_order",
        std::move(description), order_prefix);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_batch_outcomes(std::move(answer->result), exchange_value);
}

}  // namespace ri_vevizidav::okx::option::rest
