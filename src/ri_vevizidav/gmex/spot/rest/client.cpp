/*
 * Places, cancels and lists orders on Gmex's spot market, and looks up symbol information in
 * tables filled when the client is created. The order operations are coroutines with a common
 * path: send through connection_, read the reply into a model, then turn that into unified orders.
 * A failure at any step ends the operation with that step's error. Placing and cancelling build
 * and check their body first, so a request refused there never reaches the network. The operations
 * are const and keep their working state in their own coroutine frames.
 */
#include "ri_vevizidav/gmex/spot/rest/client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/gmex/error_handler.h"
#include "ri_vevizidav/gmex/models/order_conversion.h"
#include "ri_vevizidav/gmex/rest/operations.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gmex::spot::rest {

using zq_core::domain::UnifiedOrder;

namespace {

// Gmex's order id in a placement answer: "data" when it is a non-empty text or an integer. Any other "data" (null,
// "", an object) in an answer that refuses nothing says nothing about the order, which may have been placed.
Result<std::string> placed_order_id(const platform::json::Value& data) {
    // An empty text falls through to the final error, so an order never carries an empty exchange
    // id.
    if (const auto* text = data.if_string(); text != nullptr && !text->empty()) return *text;
    // Only integers pass: 12345 becomes "12345", while 12.5 is held as a floating-point number and
    // is refused, since its text could not be relied on as an id.
    if (const auto* number = data.if_number(); number != nullptr && !number->is_f64()) {
        return platform::json::to_string(data);
    }
    return std::unexpected(
        zq_core::client::rest::parse_failure_text("Unable to parse order: ", "no order id in field `data`"));
}

}  // namespace

// A Client is constructed only from a market that opened, so no client exists without its symbol
// tables.
Task<Client> Client::create(std::string api_key, std::string, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t>,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await open_market(market, std::move(api_key), environment, std::move(client_id), std::move(cache),
                                       std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    // Answers from the table already in memory; nothing is sent, which is why this is not a
    // coroutine.
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, market.exchange);
}

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(zq_core::domain::OrderRequest request) const {
    // The description is made here, while the request is at hand, and is moved into the post
    // below.
    std::string description = "Place order for " + platform::text::debug(request);
    auto body = placement_body(request, symbol_info_);
    if (!body) co_return std::unexpected(std::move(body.error()));
    // Copied out before the body is moved into the post: the id may have been generated in
    // placement_body, and then the request does not hold it.
    std::string sent_id = body->client_order_id;
    auto reply = co_await connection_.post("/api/open/exchange/storeEntrust", std::move(*body), "place_order",
                                           std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::CreateOrderResult>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // From here on Gmex has answered, so an error no longer means that nothing was placed.
    auto placed_id = placed_order_id(answer->data);
    if (!placed_id) co_return std::unexpected(std::move(placed_id.error()));
    UnifiedOrder<models::CreateOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(std::move(*placed_id));
    order.client_order_id = zq_core::domain::ClientOrderId(std::move(sent_id));
    order.symbol = request.currency_pair.to_symbol('/');
    // The order's terms come from the request, not from the answer, which is read here only for
    // the id.
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = market.exchange;
    order.is_reduce_only = request.reduce_only;
    // Moved last, because placed_order_id reads the answer's data above.
    order.orig = std::move(*answer);
    co_return order;
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    std::string description = "Cancel order for " + platform::text::debug(request);
    auto body = cancellation_body(request);
    if (!body) co_return std::unexpected(std::move(body.error()));
    constexpr std::string_view path = "/api/open/exchange/cancelEntrust";
    // Declared ahead of the branches so that both can assign it; this error is only a starting
    // value, replaced whichever branch runs.
    zq_core::client::rest::MarketResult<RestResponse> reply = std::unexpected(GeneralError(""));
    if (auto* by_exchange_id = std::get_if<models::CancelOrderReq>(&*body)) {
        reply = co_await connection_.post(path, std::move(*by_exchange_id), "cancel_order", std::move(description));
    } else {
        auto& by_client_id = std::get<models::CancelOrderReqClientOrderId>(*body);
        reply = co_await connection_.post(path, std::move(by_client_id), "cancel_order", std::move(description));
    }
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Gmex's refusal answered 2xx is the error hook's (error_handler.h): an answer read here says it was done.
    auto answer = read_body<models::CancelOrderResult>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    UnifiedOrder<models::CancelOrderResult> order;
    // The id comes from the request, which cancellation_body only reads. The order has no symbol,
    // side or quantity set here; callers should not expect those terms from a cancellation.
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(request.order_id.to_string());
    order.exchange = market.exchange;
    order.orig = std::move(*answer);
    co_return order;
}

Task<std::vector<UnifiedOrder<models::OpenOrderDataResult>>> Client::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams>) const {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_exchange_symbol(market.exchange);
    std::string description = "Get open orders";
    // params lives in the coroutine frame, so the pointer stays valid while the call is awaited.
    // Without a pair a null pointer goes in place of an empty table.
    auto reply = co_await connection_.get("/api/open/exchange/getCurrentEntrust", symbol ? &params : nullptr,
                                          "get_open_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::OpenOrderResult>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    std::vector<UnifiedOrder<models::OpenOrderDataResult>> orders;
    orders.reserve(answer->data.data.size());
    for (const auto& entry : answer->data.data) {
        auto order = models::to_unified_order(entry);
        // Entries already converted are dropped with the failure: if the third of five does not
        // convert, the caller gets the error and not the first two, so a short list is never
        // mistaken for the full one.
        if (!order) co_return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    co_return orders;
}

}  // namespace ri_vevizidav::gmex::spot::rest
