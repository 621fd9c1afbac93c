// Placing, amending and cancelling several orders in one request. Every request is checked before anything is
// sent; the answer gives one outcome per entry, an entry Bybit refused being that entry's error.

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/request_parts.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace json = platform::json;
using HeaderParams = zq_core::client::rest::HeaderParams;

namespace {

template <class Info>
boost::asio::awaitable<Result<BatchOutcomes<typename decltype(Info::list)::value_type>>> send_batch(
    const Client& client, std::string_view path, json::Value::Array items, std::string_view name,
    std::string description) {
    json::Value::Object body;
    body["category"] = json::Value("linear");
    body["request"] = json::Value(std::move(items));
    auto uri = client.url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> payload(json::Value(std::move(body)));
    std::optional<HeaderParams> no_headers;
    auto reply = co_await client.rest_client().post(std::move(address), std::move(payload), std::move(no_headers), name,
                                                    std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response(name, *reply);
    auto answer = detail::read_body<models::Response<Info>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_orders(*answer, Client::exchange());
}

}  // namespace

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<zq_core::domain::OrderRequest> requests) const {
    std::string description = "Place batch order for " + platform::text::debug(requests);
    json::Value::Array items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        auto item = detail::order_item(*this, request, nullptr);
        if (!item) co_return std::unexpected(std::move(item.error()));
        items.emplace_back(std::move(*item));
    }
    co_return co_await send_batch<models::CreateBatchOrderInfo>(*this, "/v5/order/create-batch", std::move(items),
                                                                "place_batch_order", std::move(description));
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<zq_core::domain::CancelOrderRequest> requests) const {
    json::Value::Array items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        json::Value::Object item;
        item["symbol"] = json::Value(request.currency_pair->to_symbol());
        detail::put_order_id(item, request.order_id);
        items.emplace_back(std::move(item));
    }
    std::string description = "Cancel batch order";
    co_return co_await send_batch<models::CancelBatchOrderInfo>(*this, "/v5/order/cancel-batch", std::move(items),
                                                                "cancel_batch_order", std::move(description));
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<zq_core::domain::ReplaceOrderRequest> requests) const {
    std::string description = "Replace order for " + platform::text::debug(requests);
    json::Value::Array items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        json::Value::Object item;
        item["symbol"] = json::Value(request.currency_pair.to_symbol());
        auto qty = detail::checked_quantity(*this, request.currency_pair, request.quantity);
        if (!qty) co_return std::unexpected(std::move(qty.error()));
        item["qty"] = json::Value(std::move(*qty));
        detail::put_order_id(item, request.order_id);
        item["price"] = json::Value(detail::float_text(request.price));
        items.emplace_back(std::move(item));
    }
    co_return co_await send_batch<models::ReplaceBatchOrderInfo>(*this, "/v5/order/amend-batch", std::move(items),
                                                                 "replace_batch_order", std::move(description));
}

}  // namespace ri_vevizidav::bybit::linear::rest
