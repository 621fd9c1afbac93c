// Placing, amending, cancelling and querying single orders, and the paged list of open orders.

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::linear::rest {

namespace json = platform::json;
namespace kit = bybit::rest;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// Binds the shared check to this market and to the client's instrument table, so place_order and
// replace_order apply the same lot bounds. The table is consulted under the pair's exchange
// symbol, while the pair itself goes along as a separate argument.
Result<std::string> checked_quantity(const Client& client, const CurrencyPair& pair, double quantity) {
    return kit::checked_quantity(market, kit::lot_of(client.symbol_info(), pair.to_symbol()), pair, quantity);
}

}  // namespace

// Runs quantity check, item building, sending and conversion in that order, and the first failure
// ends the call with its own error. The request is taken by value, so it lives in the coroutine
// frame and can still be read after the suspension, when the reply is converted.
Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    auto qty = checked_quantity(*this, request.currency_pair, request.quantity);
    if (!qty) co_return std::unexpected(std::move(qty.error()));
    // Filled by order_item through the pointer and read afterwards for the header, so the item has
    // to be built before referer_header is called.
    std::optional<std::string> referer;
    auto item = kit::order_item(market, request, request.currency_pair.to_symbol(), std::move(*qty), &referer);
    if (!item) co_return std::unexpected(std::move(item.error()));
    auto answer = co_await kit::post_order<models::CreateOrderResult>(connection_, "/v5/order/create", std::move(*item),
                                                                      kit::referer_header(referer), "place_order",
                                                                      std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The unified order is made from the reply and the request together, which is why the request
    // is never moved from above.
    co_return models::to_unified_order(*answer, request, exchange_value);
}

// Follows the same path as place_order, including the quantity check, so an amendment with a
// quantity outside the lot bounds is not sent.
Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto qty = checked_quantity(*this, request.currency_pair, request.quantity);
    if (!qty) co_return std::unexpected(std::move(qty.error()));
    // Unlike order_item, amend_item returns the body itself and not a Result, so there is no error
    // to test here. The referer header is taken straight from the extra parameters.
    json::Value::Object body = kit::amend_item(request, request.currency_pair.to_symbol(), std::move(*qty));
    auto answer = co_await kit::post_order<models::ReplaceOrderResult>(connection_, "/v5/order/amend", std::move(body),
                                                                       kit::referer_header(request.extra_params),
                                                                       "replace_order", std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, exchange_value);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    // The pair is optional in the request type but required here: without it the call fails before
    // anything is sent, and the dereference below relies on this test.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    co_return co_await kit::cancel_order(connection_, request.currency_pair->to_symbol(), request.order_id);
}

// The pair is not optional, so a caller cancels one symbol's orders per call.
Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::cancel_all_orders(connection_, symbol.to_symbol(), extra_params);
}

Task<std::optional<UnifiedOrder<models::GetOrderResult>>> Client::get_order(GetOrderRequest request) const {
    co_return co_await kit::get_order(connection_, std::move(request));
}

Task<zq_core::domain::UnifiedOrderActivity> Client::get_order_activity(CurrencyPair symbol,
                                                                       zq_core::domain::UtcTime since) const {
    co_return co_await kit::get_order_activity(connection_, symbol.to_symbol(), since);
}

// Without a pair the symbol text stays empty as an optional, not as an empty string, so the shared
// call can tell "no symbol given" from a symbol.
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    co_return co_await kit::get_open_orders(connection_, std::move(text), extra_params);
}

}  // namespace ri_vevizidav::bybit::linear::rest
