/*
 * Carries out the market's REST operations, each along one path: check the request and build its
 * path or body, send it over the shared connection, read the answer, convert it to the unified
 * form. The first step that fails returns its error at once, so a request refused locally is never
 * sent. Operations only read the client's state, the strategy list and symbol table being filled
 * before the client exists. Whatever Paradigm does not echo back is taken from the caller's
 * request.
 */
#include "ri_vevizidav/paradigm/future_spread_dashboard/rest/client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/paradigm/models/conversion.h"
#include "ri_vevizidav/paradigm/models/order_book.h"
#include "ri_vevizidav/paradigm/rest/operations.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::paradigm::future_spread_dashboard::rest {

using zq_core::client::rest::not_implemented;
using zq_core::domain::UnifiedOrder;

// A factory rather than a public constructor, because opening the market has to be awaited and can
// fail. The client is constructed only from a market that opened, so callers never hold a
// half-loaded one.
Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await open_market(market, std::move(api_key), std::move(api_secret), environment,
                                       std::move(client_id), recv_window, std::move(cache), std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>&,
                                               const std::optional<ExtraParams>&) const {
    return unified_symbol_info_;
}

// The request stays alive in the coroutine frame across the await because it is needed twice: for
// the body, and afterwards for the terms of the unified order.
Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(zq_core::domain::OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    // The strategy is resolved against the tables loaded at creation, so one listed later is
    // unknown to this client until a new one is built.
    auto body = placement_body(request, strategies_, unified_symbol_info_, market.exchange);
    if (!body) co_return std::unexpected(std::move(body.error()));
    std::optional<platform::json::Value> payload(std::move(*body));
    auto reply = co_await connection_.request(HttpMethod::Post, "/v1/fs/orders", nullptr, std::move(payload),
                                              "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // An error here comes after Paradigm accepted the request: the order may exist although the
    // caller gets a failure, so a blind retry could place it twice.
    auto answer = read_body<models::CreateOrderResult>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, market.exchange);
}

// Id, body and path are all checked before anything is sent, so a replacement refused here leaves
// the resting order as it was.
Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(
    zq_core::domain::ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto id = exchange_order_id(request.order_id);
    if (!id) co_return std::unexpected(std::move(id.error()));
    auto body = replacement_body(request, market.exchange);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // The id goes between the two fixed parts: id 123 gives "/v1/fs/orders/123/replace". An id
    // that cannot form a path segment is returned as an error.
    auto path = path_with_segment("/v1/fs/orders/", *id, "/replace", "order id");
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::optional<platform::json::Value> payload(std::move(*body));
    auto reply = co_await connection_.request(HttpMethod::Post, *path, nullptr, std::move(payload), "replace_order",
                                              std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // As with a placement, an unreadable answer does not mean that the replacement failed at
    // Paradigm.
    auto answer = read_body<models::ReplaceOrderResult>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, market.exchange);
}

// The answer's body is not read: a reply without an error counts as done, and the unified order is
// built from the id the caller gave.
Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    auto id = exchange_order_id(request.order_id);
    if (!id) co_return std::unexpected(std::move(id.error()));
    auto path = path_with_segment("/v1/fs/orders/", *id, "", "order id");
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::optional<platform::json::Value> no_body;
    std::string description = "Cancel order";
    auto reply = co_await connection_.request(HttpMethod::Delete, *path, nullptr, std::move(no_body), "cancel_order",
                                              std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The id may be moved out only now, as the path was built from it above. The second field is
    // empty, so the unified order carries an empty client order id.
    const models::CancelOrderResult cancelled{std::move(*id), ""};
    co_return models::to_unified_order(cancelled, market.exchange);
}

// Both parameters are unnamed because the request has no filter: passing one pair still cancels
// the orders of all the others. Success means only that the reply was no error; its body is not
// examined.
Task<void> Client::cancel_all_orders(zq_core::domain::CurrencyPair, std::optional<ExtraParams>) const {
    std::optional<platform::json::Value> no_body;
    std::string description = "Cancel all order";
    auto reply = co_await connection_.request(HttpMethod::Delete, "/v1/fs/orders", nullptr, std::move(no_body),
                                              "cancel_all_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

Task<zq_core::domain::ListedOrders<models::OrderResult>> Client::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    std::string description = "Get open orders";
    // An error while gathering fails the whole call, so orders from pages already read are not
    // returned as if they were the full list.
    auto gathered = co_await gather_pages<models::GetOrderResult>(connection_, "/v1/fs/orders", "get_open_orders",
                                                                  std::move(description), "order");
    if (!gathered) co_return std::unexpected(std::move(gathered.error()));
    // Taken before `results` is moved into the conversion below. Records that could not be read as
    // orders travel beside the converted ones, so the caller can tell that the list is incomplete.
    std::vector<zq_core::domain::UnreadOrderRecord> unread =
        zq_core::domain::unread_orders(gathered->results.unread, result_named_by);
    co_return zq_core::domain::ListedOrders<models::OrderResult>(
        models::to_unified_orders(std::move(gathered->results), market.exchange), std::move(unread));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams> extra_params) const {
    // Without extras this is a default iterator that must not be compared with anything; the test
    // below therefore checks `extra_params` first and stops there.
    const auto strategy = extra_params ? extra_params->find("strategy_id") : ExtraParams::const_iterator();
    if (!extra_params || strategy == extra_params->end()) {
        co_return std::unexpected(GeneralError("strategy_id is required!"));
    }
    // Only the key's presence was tested above, so the value itself is judged here. A strategy_id
    // of 77 gives "/v1/fs/strategies/77/order-book".
    auto path = path_with_segment("/v1/fs/strategies/", strategy->second, "/order-book", "strategy id");
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::optional<platform::json::Value> no_body;
    std::string description = "Order book for Paradigm future spread dashboard";
    auto reply = co_await connection_.request(HttpMethod::Get, *path, nullptr, std::move(no_body),
                                              "get_order_book_snapshot", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto snapshot = read_body<models::OrderBookSnapshot>(*reply, "order book");
    if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
    // The conversion can fail too, and its error reaches the caller through this same return.
    co_return models::to_unified_order_book(*snapshot, market.exchange);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("not implemented"));
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(std::optional<std::vector<std::string>>,
                                                                               std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("not implemented"));
}

}  // namespace ri_vevizidav::paradigm::future_spread_dashboard::rest
