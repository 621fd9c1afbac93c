// Newex's requests and answers of the linear client's operations (client.h).

#include "ri_vevizidav/newex/linear/rest/client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/newex/models/conversion.h"
#include "ri_vevizidav/newex/rest/operations.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::newex::linear::rest {

using zq_core::domain::UnifiedOrder;

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t>,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // The market is opened before any Client exists: on failure the error is passed on and no
    // half-built client can be seen. Credentials, client id, cache and settings are all moved in,
    // so none of them may be read after this call.
    auto opened = co_await open_market(market, std::move(api_key), std::move(api_secret), environment,
                                       std::move(client_id), std::move(cache), std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

// Answers from the table already held in memory, so it is no coroutine and sends no request; the
// extra parameters are ignored.
Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, market.exchange);
}

// The request is taken by value because it is read again after the co_await: the coroutine frame
// then owns it, where a reference could outlive the caller's object.
Task<UnifiedOrder<models::PlacedOrder>> Client::place_order(zq_core::domain::OrderRequest request) const {
    auto body = placement_body(request, symbol_info_);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // Copied before the body is moved into the post. The answer holds only the exchange's order
    // id, so this is the one place the client order id can still be taken from.
    std::string sent_id = body->client_order_id;
    auto reply = co_await connection_.post("/v1/order", std::move(*body), "place_order",
                                           "Place order for " + platform::text::debug(request));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Answer<models::PlacedOrder>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    UnifiedOrder<models::PlacedOrder> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(answer->data.order_id);
    order.client_order_id = zq_core::domain::ClientOrderId(std::move(sent_id));
    order.symbol = request.currency_pair.to_exchange_symbol(market.exchange);
    // The terms come from the request and not from the exchange, whose answer does not repeat
    // them.
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = market.exchange;
    order.is_reduce_only = request.reduce_only;
    // Moved last, since order_id is read from the same record above.
    order.orig = std::move(answer->data);
    co_return order;
}

// Works like place_order, but the result is sparser: only the exchange order id, the exchange and
// the original answer are set, and the other members, symbol and client order id among them, keep
// their defaults.
Task<UnifiedOrder<models::PlacedOrder>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    auto body = cancellation_body(request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto reply = co_await connection_.post("/v1/order/cancel", std::move(*body), "cancel_order",
                                           "Cancel order for " + platform::text::debug(request));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Answer<models::PlacedOrder>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    UnifiedOrder<models::PlacedOrder> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(answer->data.order_id);
    order.exchange = market.exchange;
    order.orig = std::move(answer->data);
    co_return order;
}

Task<std::vector<UnifiedOrder<models::Order>>> Client::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams>) const {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_exchange_symbol(market.exchange);
    // Without a pair a null pointer is passed instead of an empty map. The pointer stays good
    // across the await because params lives in the coroutine frame.
    auto reply =
        co_await connection_.get("/v1/orders/open", symbol ? &params : nullptr, "get_open_orders", "Get open orders");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Answer<std::vector<models::Order>>>(*reply, "open orders");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    std::vector<UnifiedOrder<models::Order>> orders;
    // The conversion cannot report an error, so anything unreadable has already ended the call in
    // read_body. An empty list gives an empty vector.
    for (const auto& entry : answer->data) orders.push_back(models::to_unified_order(entry));
    co_return orders;
}

}  // namespace ri_vevizidav::newex::linear::rest
