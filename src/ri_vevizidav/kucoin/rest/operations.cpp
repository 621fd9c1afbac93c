/*
 * Turns each client call into REST requests on one connection and reads the replies into the
 * unified types. A placement first goes through order_entry in order_body.cpp, so an order refused
 * there ends the coroutine before anything is posted. What differs between markets (routes, trade
 * type, account type, exchange) comes from the row that connection.market() returns, so the same
 * functions serve every row. Each step hands back a result, and the first error is moved to the
 * caller and ends the operation. Nothing is kept here between calls; the connection and the symbol
 * table are taken by reference and must outlive the awaited task.
 */
#include "ri_vevizidav/kucoin/rest/operations.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/cancellation.h"
#include "ri_vevizidav/kucoin/rest/order_pages.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// base + "-" + quote, as they stand.
std::string symbol_of(const CurrencyPair& pair) { return pair.base + "-" + pair.quote; }

// Presence of the key decides, not its value: an order whose extras hold "auto_borrow" as "false"
// still counts as borrowing. A request without extras does not.
bool borrows(const OrderRequest& request) {
    return request.extra_params &&
           (request.extra_params->contains("auto_borrow") || request.extra_params->contains("auto_repay"));
}

// The cancel answer of either id as the one record a cancellation reports.
Result<models::CancelOrderResult> cancelled(const RestResponse& reply, bool by_client_id) {
    // The two cancel endpoints answer in different shapes: by client id, one record with both ids;
    // by order id, a list of ids, of which the first is taken and no client id is known. The flag
    // must be the one that chose the path in cancel_order, or the reply is read as the wrong
    // shape.
    if (by_client_id) {
        auto body = read_body<models::Response<models::ClientOrderIdCancelOrderResult>>(reply, "cancel order");
        if (!body) return std::unexpected(std::move(body.error()));
        return models::CancelOrderResult{std::move(body->result.order_id), std::move(body->result.client_order_id)};
    }
    auto ids = cancelled_ids(reply);
    if (!ids) return std::unexpected(std::move(ids.error()));
    return models::CancelOrderResult{std::move(ids->front()), std::string()};
}

// The only extras get_open_orders copies into its query; any other key is passed over without an
// error. "status" and "symbol" are absent, so a caller's extras cannot replace the ones set there.
constexpr std::string_view open_order_filters[] = {"side", "type", "startAt", "endAt", "tradeType"};

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> place_order(const Connection& connection, const SymbolTable& symbols,
                                                          OrderRequest request) {
    const Market& market = connection.market();
    // A row may have no borrowing route (null), and its orders then all take the plain one; the
    // null test must come first because the pointer is dereferenced when both conditions hold. The
    // chosen route also decides which extras order_entry lets through, so the same one must serve
    // the body and the post.
    const OrderRoute& route =
        market.borrowing_orders != nullptr && borrows(request) ? *market.borrowing_orders : *market.orders;
    std::string description(route.description);
    description.append(platform::text::debug(request));
    auto entry = order_entry(symbols, request, market, route);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    // order_entry leaves the symbol out because a batch names it once for the whole list, while a
    // single order carries it among its own members: base "BTC" and quote "USDT" give "BTC-USDT".
    entry->members.insert_or_assign("symbol", json::Value(symbol_of(request.currency_pair)));
    json::Value body(std::move(entry->members));
    auto reply = co_await connection.post(route.path, std::move(body), route.name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<models::CreateOrderResult>>(*reply, route.answer);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    auto order = models::to_unified_order(std::move(answer->result), request, market.exchange);
    // Only the members were moved into the body, so the id in the entry is still intact here.
    // Taking it from the entry rather than from the request also reports an id that was made up
    // because the caller gave none.
    order.client_order_id = zq_core::domain::ClientOrderId(std::move(entry->client_oid));
    co_return order;
}

Task<BatchOutcomes> place_batch_order(const Connection& connection, const SymbolTable& symbols,
                                      std::vector<OrderRequest> requests) {
    const Market& market = connection.market();
    // Must come before front() below, which is undefined on an empty vector.
    if (requests.empty()) co_return BatchOutcomes{};
    // Refers into the coroutine's own copy of the list, so it stays valid across the await; the
    // list must not be moved from or resized while the pair is in use.
    const CurrencyPair& pair = requests.front().currency_pair;
    json::Value::Array orders;
    orders.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const OrderRequest& request = requests[i];
        // The body has a single "symbol", so a differing pair could not be expressed. Positions in
        // the message count from 1: if the first two orders are for BTC/USDT and the third for
        // ETH/USDT, i is 2 and the text says "order 3".
        if (request.currency_pair != pair) {
            co_return std::unexpected(zq_core::domain::refused_before_sending(
                platform::text::debug(market.exchange) + " places a batch on one pair: order " + std::to_string(i + 1) +
                " is for " + platform::text::debug(request.currency_pair) + ", the first for " +
                platform::text::debug(pair)));
        }
        // Every entry is built before the post, so one refused order stops the whole batch with
        // nothing sent, even when the orders before it were accepted.
        auto entry = order_entry(symbols, request, market, *market.orders);
        if (!entry) co_return std::unexpected(std::move(entry.error()));
        orders.emplace_back(std::move(entry->members));
    }
    std::string description = "Place order for " + platform::text::debug(requests);
    json::Value::Object body{{"symbol", json::Value(pair.to_exchange_symbol(market.exchange))},
                             {"orderList", json::Value(std::move(orders))}};
    json::Value payload(std::move(body));
    auto reply = co_await connection.post("/api/v1/orders/multi", std::move(payload), "place_batch_order",
                                          std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<std::vector<models::CreateBatchOrderResult>>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    BatchOutcomes outcomes;
    outcomes.reserve(answer->result.size());
    for (auto& entry : answer->result) outcomes.push_back(models::to_batch_outcome(std::move(entry), market.exchange));
    co_return outcomes;
}

Task<UnifiedOrder<models::CancelOrderResult>> cancel_order(const Connection& connection, CancelOrderRequest request) {
    const bool by_client_id = request.order_id.is_client();
    const std::string id = request.order_id.to_string();
    // The kind of id picks the endpoint, and an id that order_path cannot turn into a path ends
    // the call before any request.
    auto path = by_client_id ? order_path("/api/v1/order/client-order/", id) : order_path("/api/v1/orders/", id);
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::string description = "Cancel order";
    auto reply = co_await connection.del(*path, nullptr, "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto result = cancelled(*reply, by_client_id);
    if (!result) co_return std::unexpected(std::move(result.error()));
    co_return models::to_unified_order(std::move(*result), connection.market().exchange);
}

Task<void> cancel_all_orders(const Connection& connection, const CurrencyPair& symbol) {
    QueryParams params{{"symbol", symbol_of(symbol)}};
    const std::string_view trade_type = connection.market().orders_trade_type;
    if (!trade_type.empty()) params["tradeType"] = std::string(trade_type);
    co_return co_await cancel_every_order(connection, "/api/v1/orders", params);
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(const Connection& connection,
                                                                            std::optional<CurrencyPair> symbol,
                                                                            std::optional<ExtraParams> extra_params,
                                                                            std::size_t max_pages) {
    const Market& market = connection.market();
    QueryParams params;
    if (symbol) params["symbol"] = symbol_of(*symbol);
    params["status"] = "active";
    if (!market.orders_trade_type.empty()) params["tradeType"] = std::string(market.orders_trade_type);
    if (extra_params) {
        // Runs after the row's trade type is set, so a caller's "tradeType" replaces it. Extras of
        // "tradeType" "MARGIN_TRADE" and "status" "done" give a query with "MARGIN_TRADE" and
        // still "active".
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
    }
    std::vector<UnifiedOrder<models::GetOrderResult>> orders;
    // Holds the list by reference, so the list must stay in place until the paging has finished;
    // it is moved out only after that. If a page fails, the orders gathered so far are dropped
    // with the error.
    const auto take = [&orders, exchange = market.exchange](models::GetOrderResult item) {
        orders.push_back(models::to_unified_order(std::move(item), exchange));
    };
    auto unread = co_await read_order_pages<models::GetOrderResultData>(connection, "/api/v1/orders", std::move(params),
                                                                        max_pages, take);
    if (!unread) co_return std::unexpected(std::move(unread.error()));
    co_return zq_core::domain::ListedOrders<models::GetOrderResult>(std::move(orders), std::move(*unread));
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
    const Connection& connection, std::optional<std::vector<std::string>> currencies) {
    const Market& market = connection.market();
    std::vector<std::optional<std::string>> asked;
    // One empty entry stands for "no currency named" and yields a single request without
    // "currency". A list that is given but empty leaves nothing to ask, so no request is sent and
    // the result is empty.
    if (!currencies) asked.emplace_back();
    if (currencies) asked.assign(currencies->begin(), currencies->end());
    std::vector<zq_core::domain::UnifiedBalance> balances;
    for (const auto& currency : asked) {
        // Passed by pointer to the request below, so it has to live until that await is over;
        // being local to the loop body, it also starts fresh and carries no currency over from the
        // round before.
        QueryParams params{{"type", std::string(market.balance_account_type)}};
        if (currency) params["currency"] = *currency;
        std::string description = "Get Balance";
        auto reply =
            co_await connection.get("/api/v1/accounts", &params, "get_account_balance", std::move(description));
        if (!reply) co_return std::unexpected(std::move(reply.error()));
        auto answer = read_body<models::Resp<std::vector<models::GetBalanceResult>>>(*reply, "balance");
        if (!answer) co_return std::unexpected(std::move(answer.error()));
        auto converted = models::to_unified_balance(answer->result, market.exchange);
        // Results are appended in the order asked, and a currency named twice is requested and
        // listed twice. An error in a later round returns the error alone, without the balances
        // already collected.
        balances.insert(balances.end(), converted.begin(), converted.end());
    }
    co_return balances;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(const Connection& connection,
                                                                        CurrencyPair symbol) {
    const Market& market = connection.market();
    const QueryParams params{{"symbol", symbol.to_exchange_symbol(market.exchange)}};
    std::string description = "Order book for '" + platform::text::display(symbol) + "'";
    auto reply = co_await connection.get("/api/v3/market/orderbook/level2", &params, "get_order_book_snapshot",
                                         std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Resp<models::OrderBookSnapshot>>(*reply, "order book");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The pair is given away only here, its last use; the query and the description above were
    // built from it first.
    co_return models::to_unified_order_book(answer->result, std::move(symbol), market.exchange);
}

}  // namespace ri_vevizidav::kucoin
