/*
 * Carries out the spot client's operations over the shared Bybit REST helpers, with the market
 * entry M supplying what differs between spot and spot margin. An order takes two steps:
 * spot_order checks the request against the instruments the client holds and builds body and
 * headers, then send_order posts them and turns the answer into a unified order. Replacing runs
 * the same two steps with a cancel between them. Errors travel as values: a failed step ends the
 * operation and hands its error to the caller. The queries mostly turn the pair into its symbol
 * text and leave the request to the helpers.
 */
#include "ri_vevizidav/bybit/spot/rest/client.h"

#include <algorithm>
#include <cctype>

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "ri_vevizidav/bybit/spot/rest/order_body.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::spot::rest {

namespace json = platform::json;
namespace kit = bybit::rest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;
using InstrumentList = models::GetSpotSymbolResult;

namespace {

// An absent pair stays absent instead of becoming an empty text, so the helpers can tell "no
// symbol" from a symbol.
std::optional<std::string> symbol_text(const std::optional<CurrencyPair>& symbol) {
    if (!symbol) return std::nullopt;
    return symbol->to_symbol();
}

// The whole text must match, whatever its case: "MARKET" does, "stop_market" does not. The cast
// matters because std::tolower is undefined for a negative char.
bool names_market(std::string_view text) {
    return std::ranges::equal(text, std::string_view("market"),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The order that replaces another: its new id and type come from the extra parameters, which it does not send.
Result<OrderRequest> replacement(zq_core::domain::ReplaceOrderRequest request) {
    // Without extra parameters the iterator is only a placeholder; the check below tests the
    // optional first, so it is never compared or read.
    const auto new_id =
        request.extra_params ? request.extra_params->find("new_client_order_id") : ExtraParams::const_iterator{};
    if (!request.extra_params || new_id == request.extra_params->end()) {
        return std::unexpected(GeneralError("new_client_order_id is required!"));
    }
    OrderRequest order;
    // The id is copied out here because the erase below invalidates the iterator; the type is
    // likewise read before its entry goes.
    order.client_order_id = zq_core::domain::ClientOrderId(new_id->second);
    const auto type = request.extra_params->find("order_type");
    // A missing or different "order_type" gives a limit order, so a replacement is never a stop
    // order. A market buy still needs a price above zero unless the extra "marketUnit" is
    // "baseCoin": quantity 0.5 at price 100 becomes an amount of 50 in the quote coin.
    const bool market = type != request.extra_params->end() && names_market(type->second);
    order.order_type = market ? zq_core::domain::OrderType::market() : zq_core::domain::OrderType::limit();
    // Both entries must go before the map moves into the order, since spot_order reads the order's
    // extras when it builds the body.
    request.extra_params->erase("new_client_order_id");
    request.extra_params->erase("order_type");
    order.currency_pair = std::move(request.currency_pair);
    order.side = request.side;
    order.quantity = request.quantity;
    order.price = request.price;
    // Carried over and not dropped, so that spot_order refuses a reduce-only replacement while the
    // old order still stands.
    order.reduce_only = request.reduce_only;
    order.hedge_mode = request.hedge_mode;
    order.time_in_force = request.time_in_force.value_or(zq_core::domain::TimeInForce::GTC);
    order.post_only = request.post_only.value_or(false);
    order.extra_params = std::move(request.extra_params);
    return order;
}

// Sends a checked order and reads the answer.
template <const kit::Market& M>
Task<UnifiedOrder<models::CreateOrderResult>> send_order(const kit::Connection& connection, SpotOrder order,
                                                         const OrderRequest& request) {
    // `connection` and `request` are references held across the await, so the caller must keep
    // both alive until this task ends; the callers here await it at once, with the request in
    // their own frame.
    std::string description = "Place order for " + platform::text::debug(request);
    auto answer = co_await kit::post_order<models::CreateOrderResult>(connection, "/v5/order/create",
                                                                      std::move(order.body), std::move(order.headers),
                                                                      "place_order", std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, M.exchange);
}

}  // namespace

template <const kit::Market& M>
Task<SpotMarketClient<M>> SpotMarketClient<M>::create(std::string api_key, std::string api_secret,
                                                      zq_core::domain::Environment environment,
                                                      std::optional<std::string> client_id,
                                                      std::optional<std::uint64_t> recv_window,
                                                      zq_core::domain::SharedCache cache, ClientSettings settings) {
    // If opening fails, its error is returned and no client comes into being, so an existing
    // client has gone through a successful open_market.
    auto opened = co_await kit::open_market<InstrumentList>(M, std::move(api_key), std::move(api_secret), environment,
                                                            std::move(client_id), recv_window, std::move(cache),
                                                            std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    SpotMarketClient client(std::move(*opened));
    co_return std::move(client);
}

// Needs only a connection, not a built client: it returns the exchange's list as parsed and leaves
// a client's stored instruments untouched. The connection must outlive the task.
Task<InstrumentList> get_symbol_info(const kit::Connection& connection, std::optional<CurrencyPair> symbol,
                                     std::optional<ExtraParams> extra_params) {
    co_return co_await kit::get_symbol_info<InstrumentList>(connection, symbol_text(symbol), std::move(extra_params));
}

template <const kit::Market& M>
Result<SymbolInfoMap> SpotMarketClient<M>::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                            const std::optional<ExtraParams>&) const {
    // Answers from the unified entries in memory, sending nothing; the order checks read the other
    // map, symbol_info_.
    if (!symbol) return unified_symbol_info_;
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol->to_symbol());
}

template <const kit::Market& M>
Task<UnifiedOrder<models::CreateOrderResult>> SpotMarketClient<M>::place_order(OrderRequest request) const {
    // A refused order returns before anything is sent. The request is kept whole, because
    // send_order needs it for the description and the unified order.
    auto order = spot_order(M, symbol_info_, request);
    if (!order) co_return std::unexpected(std::move(order.error()));
    co_return co_await send_order<M>(connection_, std::move(*order), request);
}

template <const kit::Market& M>
Task<UnifiedOrder<models::CreateOrderResult>> SpotMarketClient<M>::replace_order(
    zq_core::domain::ReplaceOrderRequest request) const {
    // Built first, because the next line moves the request away. The pair is always set here, so
    // cancel_order's "Symbol is required!" cannot arise from a replacement.
    zq_core::domain::CancelOrderRequest cancel{request.currency_pair, request.order_id, std::nullopt};
    auto replacing = replacement(std::move(request));
    if (!replacing) co_return std::unexpected(std::move(replacing.error()));
    auto order = spot_order(M, symbol_info_, *replacing);
    if (!order) co_return std::unexpected(std::move(order.error()));
    // The order of steps is the guarantee: both checks above can still fail with the old order
    // untouched, and a failed cancel stops before a second order is placed. Once the cancel has
    // succeeded, a failed placing returns its error and does not restore the old order.
    auto cancelled = co_await cancel_order(std::move(cancel));
    if (!cancelled) co_return std::unexpected(std::move(cancelled.error()));
    co_return co_await send_order<M>(connection_, std::move(*order), *replacing);
}

template <const kit::Market& M>
Task<UnifiedOrder<models::CancelOrderResult>> SpotMarketClient<M>::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    // The pair is optional in the request, so it is checked before it is dereferenced for the
    // body.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    json::Value::Object body;
    body["symbol"] = json::Value(request.currency_pair->to_symbol());
    kit::put_order_id(body, request.order_id);
    kit::copy_params(body, request.extra_params, {"orderFilter"});
    auto answer = co_await kit::post_order<models::CancelOrderResult>(connection_, "/v5/order/cancel", std::move(body),
                                                                      {}, "cancel_order", "Cancel order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, M.exchange);
}

template <const kit::Market& M>
Task<void> SpotMarketClient<M>::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::cancel_all_orders(connection_, symbol.to_symbol(), extra_params);
}

template <const kit::Market& M>
Task<std::optional<UnifiedOrder<models::GetOrderResult>>> SpotMarketClient<M>::get_order(
    zq_core::domain::GetOrderRequest request) const {
    co_return co_await kit::get_order(connection_, std::move(request));
}

template <const kit::Market& M>
Task<zq_core::domain::UnifiedOrderActivity> SpotMarketClient<M>::get_order_activity(
    CurrencyPair symbol, zq_core::domain::UtcTime since) const {
    co_return co_await kit::get_order_activity(connection_, symbol.to_symbol(), since);
}

template <const kit::Market& M>
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> SpotMarketClient<M>::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::get_open_orders(connection_, symbol_text(symbol), extra_params);
}

template <const kit::Market& M>
Task<std::vector<zq_core::domain::UnifiedBalance>> SpotMarketClient<M>::get_account_balance(
    std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::get_account_balance(connection_, coins, extra_params);
}

template <const kit::Market& M>
Task<std::vector<zq_core::domain::UnifiedPosition>> SpotMarketClient<M>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    // Fails with a fixed text, the same in both markets, while the order book's refusal below is
    // made from the market's entry.
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

template <const kit::Market& M>
Task<zq_core::domain::UnifiedOrderBookSnapshot> SpotMarketClient<M>::get_order_book_snapshot(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(kit::not_supported(M, "get_order_book_snapshot"));
}

// The member bodies are visible only in this file and the header declares these two instantiations
// extern, so a further market needs its line in both places or its users will not link.
template class SpotMarketClient<kit::spot_market>;
template class SpotMarketClient<kit::spot_margin_market>;

}  // namespace ri_vevizidav::bybit::spot::rest
