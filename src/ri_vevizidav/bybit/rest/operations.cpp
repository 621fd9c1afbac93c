// The order operations; the account and market ones are in account_operations.cpp, the batches in
// batch_operations.cpp.

#include "ri_vevizidav/bybit/rest/operations.h"

#include <utility>

#include "ri_vevizidav/bybit/models/order_activity.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::rest {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::ListedOrders;
using zq_core::domain::UnifiedOrder;

// The row holds its category as a string_view, so it is copied into a string the body owns.
json::Value::Object category_body(const Connection& connection) {
    return json::Value::Object{{"category", json::Value(std::string(connection.market().category))}};
}

QueryParams category_query(const Connection& connection) {
    return QueryParams{{"category", std::string(connection.market().category)}};
}

// Sends one order request and reads its acknowledgement as Ack. The caller supplies path and body;
// the category and the error handling are the same for each kind of order call.
template <class Ack>
Task<models::Response<Ack>> post_order(const Connection& connection, std::string_view path, json::Value::Object body,
                                       HeaderParams headers, std::string_view name, std::string description) {
    // Set after the caller has filled the body, so a category already in it is replaced by the
    // market's own.
    body["category"] = json::Value(std::string(connection.market().category));
    // An empty header set is passed as no extra headers at all, which lets callers write `{}`.
    std::optional<HeaderParams> sent_headers;
    if (!headers.empty()) sent_headers = std::move(headers);
    auto reply = co_await connection.post(path, json::Value(std::move(body)), name, std::move(description),
                                          std::move(sent_headers));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<models::Response<Ack>>(*reply, "order");
}

// The template's body is visible only in this source file, so other files can link just the
// acknowledgement types instantiated here. A new type needs its own line.
template Task<models::Response<models::CreateOrderResult>> post_order<models::CreateOrderResult>(
    const Connection&, std::string_view, json::Value::Object, HeaderParams, std::string_view, std::string);
template Task<models::Response<models::ReplaceOrderResult>> post_order<models::ReplaceOrderResult>(
    const Connection&, std::string_view, json::Value::Object, HeaderParams, std::string_view, std::string);
template Task<models::Response<models::CancelOrderResult>> post_order<models::CancelOrderResult>(
    const Connection&, std::string_view, json::Value::Object, HeaderParams, std::string_view, std::string);

// `order_id` is a reference, read only while the body is built, before the request is awaited. It
// must stay alive until the returned task has started.
Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(const Connection& connection, std::string symbol,
                                                           const zq_core::domain::OrderId& order_id) {
    json::Value::Object body;
    body["symbol"] = json::Value(std::move(symbol));
    put_order_id(body, order_id);
    auto answer = co_await post_order<models::CancelOrderResult>(connection, "/v5/order/cancel", std::move(body), {},
                                                                 "cancel_order", "Cancel order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The exchange of the unified order comes from the market row, not from the answer.
    co_return models::to_unified_order(*answer, connection.market().exchange);
}

namespace {

// "of BTCUSDT", "of base coin BTC", "of settle coin USDT" (and "with orderFilter StopOrder"): the orders a cancel-all
// body names.
std::string cancel_all_scope(const json::Value::Object& body) {
    // A missing key and a value that is not a string both give an empty text, which the code below
    // treats as not named.
    const auto text_of = [&](const char* key) -> std::string {
        const auto found = body.find(key);
        if (found == body.end()) return {};
        const std::string* text = found->second.if_string();
        return text != nullptr ? *text : std::string{};
    };
    std::string scope;
    // The parts are joined in this fixed order: symbol BTCUSDT with baseCoin BTC gives "of BTCUSDT
    // of base coin BTC".
    for (const auto& [key, words] : {std::pair{"symbol", "of "}, std::pair{"baseCoin", "of base coin "},
                                     std::pair{"settleCoin", "of settle coin "}}) {
        const std::string value = text_of(key);
        if (value.empty()) continue;
        if (!scope.empty()) scope.append(" ");
        scope.append(words).append(value);
    }
    // With none of the three keys the category names the scope, as in "of linear". The filter is
    // added after this step, so a filter alone still yields "of linear with orderFilter
    // StopOrder".
    if (scope.empty()) scope = "of " + text_of("category");
    if (const std::string filter = text_of("orderFilter"); !filter.empty()) scope.append(" with orderFilter " + filter);
    return scope;
}

}  // namespace

// Succeeds only if Bybit's answer does not report a failure. An answer that arrives and reads well
// can still become an error here, one naming what was asked and what was cancelled.
Task<void> cancel_all_orders(const Connection& connection, std::optional<std::string> symbol,
                             const std::optional<ExtraParams>& extra_params) {
    json::Value::Object body = category_body(connection);
    if (symbol) body["symbol"] = json::Value(std::move(*symbol));
    copy_params(body, extra_params, {"baseCoin", "settleCoin", "orderFilter"});
    // Must be taken before the body is moved into the request, since the failure text below still
    // needs its keys.
    const std::string scope = cancel_all_scope(body);
    auto reply = co_await connection.post("/v5/order/cancel-all", json::Value(std::move(body)), "cancel_all_orders",
                                          "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<models::CancelAllResult>>(*reply, "cancelled orders");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    const models::CancelAllResult& result = answer->result;
    // An absent `success` counts as done, and so does "1"; any other value is a failure. Past this
    // line `success` is known to hold a value, which the message relies on when it dereferences
    // it.
    if (!result.success || *result.success == "1") co_return Result<void>{};
    // Bybit names only what it cancelled: the rest of what was asked is what it did not.
    std::string message =
        "Bybit did not cancel all orders " + scope + " (\"success\":" + platform::text::debug(*result.success) + "): ";
    if (result.list.empty()) {
        message.append("it cancelled none of them");
    } else {
        // With orders a and b in the list the text ends "it cancelled only a, b; the others stay
        // open".
        message.append("it cancelled only ");
        for (std::size_t i = 0; i < result.list.size(); ++i) {
            if (i > 0) message.append(", ");
            message.append(result.list[i].order_id);
        }
        message.append("; the others stay open");
    }
    // The connection reported no failure for this reply, so the error is built here and then
    // converted like other exchange errors.
    co_return std::unexpected(zq_core::domain::to_general_error(zq_core::domain::ExchangeError::make(
        zq_core::domain::ExchangeErrorKind::Unknown, std::move(message), std::nullopt)));
}

// Copies the accepted filters into a query for get_order and get_open_orders. Unknown keys are
// skipped without an error, and an accepted key replaces a value already in `params`. On a refusal
// `params` may already hold some of the filters, so the caller must give it up, as both callers
// do.
Result<void> put_order_filters(const Market& market, QueryParams& params, const ExtraParams& extra) {
    for (const auto& [key, value] : extra) {
        if (key == "baseCoin" || key == "settleCoin" || key == "orderId" || key == "orderLinkId" ||
            key == "orderFilter" || key == "cursor") {
            params[key] = value;
        } else if (key == "openOnly") {
            // The check can only refuse; what is sent stays the text the caller gave. The same
            // holds for "limit" below.
            auto checked = check_open_only(market, value);
            if (!checked) return std::unexpected(std::move(checked.error()));
            params[key] = value;
        } else if (key == "limit") {
            auto checked = check_limit(market, value);
            if (!checked) return std::unexpected(std::move(checked.error()));
            params[key] = value;
        }
    }
    return {};
}

// Looks for one order in two lists and has three outcomes: the order, an empty optional when
// neither list has it, or an error.
Task<std::optional<UnifiedOrder<models::GetOrderResult>>> get_order(const Connection& connection,
                                                                    zq_core::domain::GetOrderRequest request) {
    // Refused before anything is sent, and needed because the next lines dereference the pair.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    // Refers into `request`, which the coroutine owns by value, so it stays valid across the
    // awaits below.
    const zq_core::domain::OrderId& order_id = request.order_id;
    // One query for both lists: the recent orders, then the history.
    QueryParams params = category_query(connection);
    params["symbol"] = request.currency_pair->to_symbol();
    // The kind of id decides the key here and the field compared below. The two choices must
    // agree, or a matching order would be filtered out.
    params[order_id.is_exchange() ? "orderId" : "orderLinkId"] = order_id.to_string();
    if (request.extra_params) {
        auto put = put_order_filters(connection.market(), params, *request.extra_params);
        if (!put) co_return std::unexpected(std::move(put.error()));
    }
    zq_core::client::rest::CallOptions options;
    // The caller's choice applies to both requests, since the loop passes the same options each
    // time.
    options.asks_again_when_rate_limited = request.asks_again_when_rate_limited;
    for (const std::string_view path :
         {std::string_view("/v5/order/realtime"), std::string_view("/v5/order/history")}) {
        auto reply = co_await connection.get(path, &params, "get_order", "Get order", std::nullopt, options);
        // A failure on the first list ends the search without asking the history, so an error is
        // not mistaken for an order that is absent.
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<models::GetOrderResult>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        models::GetOrderResult& result = answer->result;
        // The order of that id alone, whatever else the answer lists.
        std::erase_if(result.list, [&](const models::GetOrderData& entry) {
            // A client id "abc" is compared with order_link_id and an exchange id with order_id;
            // entries that differ are removed.
            return (order_id.is_exchange() ? entry.order_id : entry.order_link_id) != order_id.to_string();
        });
        // Nothing left after the filter means this list lacks the order, so the next one is asked.
        // Past this line the conversion sees at least one entry, all with the requested id.
        if (result.list.empty()) continue;
        auto order = models::to_unified_order(result);
        if (!order) co_return std::unexpected(std::move(order.error()));
        co_return std::move(*order);
    }
    // Both lists were read and neither holds the order, which is a success without a value rather
    // than an error.
    co_return std::nullopt;
}

// Gathers the open orders page by page into `combined` and converts them once at the end. The page
// lambda works on `params` and `combined` by reference, so both must live until the reading is
// finished.
Task<ListedOrders<models::GetOrderResult>> get_open_orders(const Connection& connection,
                                                           std::optional<std::string> symbol,
                                                           const std::optional<ExtraParams>& extra_params) {
    QueryParams params = category_query(connection);
    if (symbol) params["symbol"] = *symbol;
    if (extra_params) {
        auto put = put_order_filters(connection.market(), params, *extra_params);
        if (!put) co_return std::unexpected(std::move(put.error()));
    }
    models::GetOrderResult combined;
    // One page of the list, its orders that read added to the combined ones (each record read on its own).
    const auto read_page = [&](const std::optional<std::string>& cursor) -> Task<ListPage> {
        // All pages share one query, and each new cursor overwrites the last while the filters
        // stay. When no cursor is passed, one given by the caller remains in place.
        if (cursor) params["cursor"] = *cursor;
        auto reply = co_await connection.get("/v5/order/realtime", &params, "get_open_orders", "Get open orders");
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Response<models::OrderPage>>(*reply, "order");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        models::OrderPage& result = answer->result;
        // The members are initialised from left to right, so the mark and the size are taken
        // before `unread` is moved out. The cursor is copied because it is moved into `combined`
        // further down.
        ListPage page{result.next_page_cursor,
                      zq_core::client::rest::page_mark(result.list, &models::GetOrderData::order_id),
                      result.list.array_size() == 0, std::move(result.list.unread)};
        // Comes after the mark was made, because moving the entries takes their order ids away.
        for (auto& entry : result.list) combined.list.push_back(std::move(entry));
        // Category and cursor are overwritten on each page, so `combined` ends with those of the
        // last page read.
        combined.category = std::move(result.category);
        combined.next_page_cursor = std::move(result.next_page_cursor);
        co_return page;
    };
    // A caller's cursor asks for that page alone.
    auto reading = zq_core::client::rest::read_list<std::string>(
        read_page, zq_core::client::rest::read_on(open_order_paging, connection),
        zq_core::client::rest::list_asked(params, {"cursor"}));
    // The arguments of read_list were evaluated before this await, so `params` was searched for a
    // caller's cursor before read_page could write one of its own.
    auto read = co_await std::move(reading);
    if (!read) co_return std::unexpected(std::move(read.error()));
    // One conversion covers the orders of all pages, and if it fails the whole call fails.
    auto orders = models::to_unified_orders(combined);
    if (!orders) co_return std::unexpected(std::move(orders.error()));
    // Records that could not be read do not fail the call by themselves here; they are handed back
    // beside the converted orders, so the caller can see that the list has gaps.
    co_return ListedOrders<models::GetOrderResult>(std::move(*orders),
                                                   zq_core::domain::unread_orders(*read, open_order_paging.named_by));
}

}  // namespace ri_vevizidav::bybit::rest
