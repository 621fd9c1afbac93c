// Placing, amending, cancelling and querying single orders, and the paged list of open orders.

#include <set>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/request_parts.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;
using HeaderParams = zq_core::client::rest::HeaderParams;

namespace detail {

// The extra parameters of a placement that the body carries in a form of their own; the others go as text.
Result<void> put_order_extra(json::Value::Object& body, const std::string& key, const std::string& value) {
    using zq_core::utils::parse_bool_text;
    using zq_core::utils::parse_float_text;
    auto failure = [&](const std::string& error) {
        std::string message = "Unable to parse " + key + " value: ";
        platform::text::write_str_debug(message, value);
        message.append(", error: ");
        message.append(error);
        return std::unexpected(GeneralError(std::move(message)));
    };
    if (key == "triggerDirection") {
        auto direction = read_u8_param(key, value);
        if (!direction) return std::unexpected(std::move(direction.error()));
        if (*direction != 1 && *direction != 2) {
            return std::unexpected(GeneralError("Unable to parse triggerDirection value: " +
                                                std::to_string(*direction) + ", error: \"value must be 1 or 2\""));
        }
        body[key] = json::Value(static_cast<std::uint64_t>(*direction));
    } else if (key == "takeProfit" || key == "stopLoss") {
        auto number = parse_float_text(value);
        if (!number) return failure(number.error());
        body[key] = json::Value(float_text(*number));
    } else if (key == "closeOnTrigger") {
        auto flag = parse_bool_text(value);
        if (!flag) return failure(flag.error());
        body[key] = json::Value(std::string(*flag ? "true" : "false"));
    } else if (key == "mmp") {
        auto flag = parse_bool_text(value);
        if (!flag) return failure(flag.error());
        body[key] = json::Value(*flag);
    } else {
        body[key] = json::Value(value);
    }
    return {};
}

// The body of one placement, without "category" (a batch item has none). `referer` receives a "Referer"
// extra parameter when given; without it "Referer" stays an ordinary entry.
Result<json::Value::Object> order_item(const Client& client, const OrderRequest& request,
                                       std::optional<std::string>* referer) {
    json::Value::Object item;
    item["symbol"] = json::Value(request.currency_pair.to_symbol());
    item["reduceOnly"] = json::Value(request.reduce_only);
    item["side"] = json::Value(zq_core::domain::to_exchange_string(request.side, Client::exchange()));
    auto type = order_type_text(request.order_type);
    if (!type) return std::unexpected(std::move(type.error()));
    item["orderType"] = json::Value(std::move(*type));
    auto qty = checked_quantity(client, request.currency_pair, request.quantity);
    if (!qty) return std::unexpected(std::move(qty.error()));
    item["qty"] = json::Value(std::move(*qty));
    item["positionIdx"] = json::Value(position_idx(request.hedge_mode, request.side, request.reduce_only));

    const OrderTypeKind kind = request.order_type.kind;
    std::string tif;
    if (request.post_only && kind == OrderTypeKind::Limit) {
        tif = "PostOnly";
    } else if (kind == OrderTypeKind::Market) {
        tif = "IOC";
    } else {
        tif = zq_core::domain::to_exchange_string(request.time_in_force, Client::exchange());
    }
    item["timeInForce"] = json::Value(std::move(tif));
    if (kind == OrderTypeKind::Limit || kind == OrderTypeKind::StopLimit) {
        item["price"] = json::Value(float_text(request.price));
    }
    if (request.order_type.is_stop()) {
        item["triggerPrice"] = json::Value(float_text(request.order_type.trigger_price));
        const std::uint64_t direction = request.order_type.trigger_direction == zq_core::domain::Direction::Up ? 1 : 2;
        item["triggerDirection"] = json::Value(direction);
    }
    if (request.client_order_id) item["orderLinkId"] = json::Value(request.client_order_id->value);
    if (request.extra_params) {
        for (const auto& [key, value] : *request.extra_params) {
            if (referer != nullptr && key == "Referer") {
                *referer = value;
                continue;
            }
            auto put = put_order_extra(item, key, value);
            if (!put) return std::unexpected(std::move(put.error()));
        }
    }
    return item;
}

// "orderId" for an exchange id, "orderLinkId" for a client id.
void put_order_id(json::Value::Object& body, const zq_core::domain::OrderId& id) {
    body[id.is_exchange() ? "orderId" : "orderLinkId"] = json::Value(id.to_string());
}

HeaderParams referer_header(const std::optional<std::string>& referer) {
    HeaderParams headers;
    if (referer) headers["Referer"] = json::Value(*referer);
    return headers;
}

}  // namespace detail

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    std::optional<std::string> referer;
    auto item = detail::order_item(*this, request, &referer);
    if (!item) co_return std::unexpected(std::move(item.error()));
    (*item)["category"] = json::Value("linear");
    auto uri = url("/v5/order/create");
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> payload(json::Value(std::move(*item)));
    std::optional<HeaderParams> headers(detail::referer_header(referer));
    auto reply = co_await rest_client_.post(std::move(address), std::move(payload), std::move(headers), "place_order",
                                            std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("place_order", *reply);
    auto body = detail::read_body<models::Response<models::CreateOrderResult>>(*reply, "order");
    if (!body) co_return std::unexpected(std::move(body.error()));
    co_return models::to_unified_order(*body, request, exchange_value);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    json::Value::Object body;
    body["category"] = json::Value("linear");
    body["symbol"] = json::Value(request.currency_pair.to_symbol());
    auto qty = detail::checked_quantity(*this, request.currency_pair, request.quantity);
    if (!qty) co_return std::unexpected(std::move(qty.error()));
    body["qty"] = json::Value(std::move(*qty));
    detail::put_order_id(body, request.order_id);
    std::optional<std::string> referer;
    if (request.extra_params) {
        const auto found = request.extra_params->find("Referer");
        if (found != request.extra_params->end()) referer = found->second;
    }
    body["price"] = json::Value(detail::float_text(request.price));
    auto uri = url("/v5/order/amend");
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> payload(json::Value(std::move(body)));
    std::optional<HeaderParams> headers(detail::referer_header(referer));
    auto reply = co_await rest_client_.post(std::move(address), std::move(payload), std::move(headers), "replace_order",
                                            std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("replace_order", *reply);
    auto answer = detail::read_body<models::Response<models::ReplaceOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, exchange_value);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    json::Value::Object body;
    body["category"] = json::Value("linear");
    body["symbol"] = json::Value(request.currency_pair->to_symbol());
    detail::put_order_id(body, request.order_id);
    auto uri = url("/v5/order/cancel");
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> payload(json::Value(std::move(body)));
    std::optional<HeaderParams> no_headers;
    std::string description = "Cancel order";
    auto reply = co_await rest_client_.post(std::move(address), std::move(payload), std::move(no_headers),
                                            "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("cancel_order", *reply);
    auto answer = detail::read_body<models::Response<models::CancelOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, exchange_value);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    json::Value::Object body;
    body["category"] = json::Value("linear");
    body["symbol"] = json::Value(symbol.to_symbol());
    if (extra_params) {
        for (const char* key : {"baseCoin", "settleCoin", "orderFilter"}) {
            const auto found = extra_params->find(key);
            if (found != extra_params->end()) body[key] = json::Value(found->second);
        }
    }
    auto uri = url("/v5/order/cancel-all");
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<json::Value> payload(json::Value(std::move(body)));
    std::optional<HeaderParams> no_headers;
    std::string description = "Cancel all order";
    auto reply = co_await rest_client_.post(std::move(address), std::move(payload), std::move(no_headers),
                                            "cancel_all_orders", std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("cancel_all_orders", *reply);
    co_return Result<void>{};
}

namespace {

// The order-query filters shared by the single-order and open-order queries.
Result<void> put_order_filters(QueryParams& params, const ExtraParams& extra) {
    for (const auto& [key, value] : extra) {
        if (key == "baseCoin" || key == "settleCoin" || key == "orderId" || key == "orderLinkId" ||
            key == "orderFilter" || key == "cursor") {
            params[key] = value;
        } else if (key == "openOnly") {
            auto checked = detail::check_open_only(value);
            if (!checked) return std::unexpected(std::move(checked.error()));
            params[key] = value;
        } else if (key == "limit") {
            auto checked = detail::check_limit(value);
            if (!checked) return std::unexpected(std::move(checked.error()));
            params[key] = value;
        }
    }
    return {};
}

}  // namespace

Task<UnifiedOrder<models::GetOrderResult>> Client::get_order(GetOrderRequest request) const {
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    QueryParams params{{"category", "linear"}, {"symbol", request.currency_pair->to_symbol()}};
    params[request.order_id.is_exchange() ? "orderId" : "orderLinkId"] = request.order_id.to_string();
    if (request.extra_params) {
        auto put = put_order_filters(params, *request.extra_params);
        if (!put) co_return std::unexpected(std::move(put.error()));
    }
    auto uri = url("/v5/order/realtime", &params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<HeaderParams> no_headers;
    std::string description = "Get order";
    auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(no_headers), "get_order",
                                           std::move(description));
    if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
    detail::log_raw_response("get_order", *reply);
    auto answer = detail::read_body<models::Response<models::GetOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(answer->result);
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::uint64_t page_size = 20;
    if (extra_params) {
        const auto found = extra_params->find("limit");
        if (found != extra_params->end()) {
            auto limit = detail::check_limit(found->second);
            if (!limit) co_return std::unexpected(std::move(limit.error()));
            page_size = *limit;
        }
    }
    std::optional<std::string> cursor;
    std::set<std::string> cursors_seen;
    std::vector<models::GetOrderData> combined;
    for (std::size_t page = 0;; ++page) {
        if (page == max_open_order_pages) {
            co_return std::unexpected(
                GeneralError("Open orders span more than " + std::to_string(max_open_order_pages) + " pages"));
        }
        QueryParams params{{"category", "linear"}};
        if (symbol) params["symbol"] = symbol->to_symbol();
        if (extra_params) {
            auto put = put_order_filters(params, *extra_params);
            if (!put) co_return std::unexpected(std::move(put.error()));
        }
        if (cursor) params["cursor"] = *cursor;
        auto uri = url("/v5/order/realtime", &params);
        if (!uri) co_return std::unexpected(std::move(uri.error()));
        std::string address = std::move(*uri);
        std::optional<HeaderParams> no_headers;
        std::string description = "Get open orders";
        auto reply = co_await rest_client_.get(std::move(address), std::nullopt, std::move(no_headers),
                                               "get_open_orders", std::move(description));
        if (!reply) co_return std::unexpected(detail::request_failure(std::move(reply.error())));
        detail::log_raw_response("get_open_orders", *reply);
        auto answer = detail::read_body<models::Response<models::GetOrderResult>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        models::GetOrderResult& result = answer->result;
        const std::size_t count = result.list.size();
        for (auto& entry : result.list) combined.push_back(std::move(entry));
        // A full page asks for the next one, unless the exchange gave no cursor or one already followed.
        const bool more = count >= page_size && !result.next_page_cursor.empty() &&
                          cursors_seen.insert(result.next_page_cursor).second;
        if (!more) {
            result.list = std::move(combined);
            co_return models::to_unified_orders(result);
        }
        cursor = result.next_page_cursor;
    }
}

}  // namespace ri_vevizidav::bybit::linear::rest
