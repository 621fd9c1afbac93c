/*
 * Carries out the inverse market's REST operations, mostly by passing this market's constants,
 * connection and instrument list to the shared bybit::rest functions. create has to succeed first,
 * because it loads the instruments that place_order checks quantities against and that symbol
 * lookups and the funding rate use. place_order is the one operation that assembles its request
 * here, step by step. Failures come back as the unexpected side of the result, so each step is
 * tested before its value is used.
 */
#include "ri_vevizidav/bybit/inverse/rest/client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::inverse::rest {

namespace kit = bybit::rest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::UnifiedOrder;
using InstrumentList = models::GetFuturesSymbolResult;

namespace {

// Keeps "no symbol" as an empty optional instead of empty text, so the shared queries can tell
// whether the caller named a pair.
std::optional<std::string> symbol_text(const std::optional<CurrencyPair>& symbol) {
    if (!symbol) return std::nullopt;
    return symbol->to_symbol();
}

}  // namespace

// The strings, cache and settings are taken by value: the coroutine's frame owns them while it is
// suspended and can move them on.
Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    auto opened = co_await kit::open_market<InstrumentList>(market, std::move(api_key), std::move(api_secret),
                                                            environment, std::move(client_id), recv_window,
                                                            std::move(cache), std::move(settings));
    // The Client is built only from a successful load, so a caller never receives one without its
    // instrument list.
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(*opened));
    co_return std::move(client);
}

// Needs only a connection, not a Client, and asks the exchange each time instead of reading a
// client's loaded list.
Task<InstrumentList> get_symbol_info(const kit::Connection& connection, std::optional<CurrencyPair> symbol,
                                     std::optional<ExtraParams> extra_params) {
    co_return co_await kit::get_symbol_info<InstrumentList>(connection, symbol_text(symbol), std::move(extra_params));
}

// Answers from the loaded list without sending a request; a symbol is looked up by its joined
// text, such as "BTCUSD".
Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol->to_symbol());
}

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(zq_core::domain::OrderRequest request) const {
    // Describes the request as the caller gave it, before the quantity check, and goes along with
    // the call to post_order.
    std::string description = "Place order for " + platform::text::debug(request);
    const std::string symbol = request.currency_pair.to_symbol();
    // The quantity is checked against the symbol's lot before the body is built, so a refused one
    // ends the call with nothing sent.
    auto qty =
        kit::checked_quantity(market, kit::lot_of(symbol_info_, symbol), request.currency_pair, request.quantity);
    if (!qty) co_return std::unexpected(std::move(qty.error()));
    // order_item receives the address of this variable, so it must run before referer_header reads
    // it. The referer travels as a header of the request, separately from the item.
    std::optional<std::string> referer;
    auto item = kit::order_item(market, request, symbol, std::move(*qty), &referer);
    if (!item) co_return std::unexpected(std::move(item.error()));
    auto answer = co_await kit::post_order<models::CreateOrderResult>(connection_, "/v5/order/create", std::move(*item),
                                                                      kit::referer_header(referer), "place_order",
                                                                      std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The unified order is made from the answer and the request together, so the request must not
    // be moved from in the steps above.
    co_return models::to_unified_order(*answer, request, exchange_value);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    // The pair is optional in a cancel request; this test must stay ahead of the dereference
    // below, and it refuses the call before anything is sent.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    co_return co_await kit::cancel_order(connection_, request.currency_pair->to_symbol(), request.order_id);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    // extra_params is this coroutine's own parameter, so it lives in the frame until the awaited
    // call has finished, even if that call takes it by reference.
    co_return co_await kit::cancel_all_orders(connection_, symbol.to_symbol(), extra_params);
}

Task<std::optional<UnifiedOrder<models::GetOrderResult>>> Client::get_order(
    zq_core::domain::GetOrderRequest request) const {
    co_return co_await kit::get_order(connection_, std::move(request));
}

Task<zq_core::domain::UnifiedOrderActivity> Client::get_order_activity(CurrencyPair symbol,
                                                                       zq_core::domain::UtcTime since) const {
    co_return co_await kit::get_order_activity(connection_, symbol.to_symbol(), since);
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::get_open_orders(connection_, symbol_text(symbol), extra_params);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // Besides the query's own arguments this passes the client's symbol listing, which the
    // open-order query does without.
    co_return co_await kit::get_open_positions(connection_, symbol_text(symbol), extra_params, symbols_listing());
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const {
    co_return co_await kit::get_account_balance(connection_, coins, extra_params);
}

Task<zq_core::domain::UnifiedFundingRate> Client::get_funding_rate(CurrencyPair symbol) const {
    // The pair itself is passed, not its text, together with the instruments loaded at creation.
    co_return co_await kit::get_funding_rate(connection_, symbol, unified_symbol_info_);
}

// The request is left unnamed because nothing reads it: the coroutine ends at once with an error
// naming the market and the operation.
Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(zq_core::domain::ReplaceOrderRequest) const {
    co_return std::unexpected(kit::not_supported(market, "replace_order"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    co_return std::unexpected(kit::not_supported(market, "get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::bybit::inverse::rest

// Uses the same shared writer as the linear client, so a change to the printed form belongs there
// and affects both.
void platform::text::Debug<ri_vevizidav::bybit::inverse::rest::Client>::write(
    std::string& out, const ri_vevizidav::bybit::inverse::rest::Client& c) {
    zq_core::client::rest::write_market_client_debug(out, c);
}
