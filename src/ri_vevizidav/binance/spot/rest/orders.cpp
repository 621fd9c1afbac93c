// Placing and cancelling orders, cancelling all of a symbol, and the open orders.

#include "platform/log/log.h"
#include "platform/net/http/masked_url.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/order_params.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// Shared by placing and cancelling, which differ only in the record type they read. The body is
// parsed into the venue's record first and converted second; a parse failure is reported as a
// failure of "order", with its reason limited by reason_cut.
template <class Record>
Result<UnifiedOrder<Record>> read_unified(const zq_core::client::rest::RestResponse& reply) {
    auto record = binance::models::read_order<Record>(reply.content);
    if (!record) return std::unexpected(parse_failure("order", record.error(), reason_cut));
    return binance::models::to_unified_order(std::move(*record));
}

// Binance's answer to cancelling the orders of a symbol that has none.
bool nothing_open(const GeneralError& error) {
    // The lookup gives null for an error that holds no ExchangeError, so such a failure is never
    // mistaken for an empty order list.
    const auto* exchange_error = error.find<zq_core::domain::ExchangeError>();
    return exchange_error != nullptr && exchange_error->code == -2011;
}

}  // namespace

// Checks and signs before the first suspension, so a refused order costs no request. The request
// is taken by value because the coroutine may outlive the caller's object.
template <class Market>
Task<UnifiedOrder<typename Market::CreateOrderResult>> Client<Market>::place_order(OrderRequest request) const {
    auto params = order_params(symbol_info_, request, Market::table);
    if (!params) co_return std::unexpected(std::move(params.error()));
    auto uri = url(Market::table.order_path, *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    // The uri is already signed here, hence the masked form in the log. The line must stay above
    // the move of `uri` into `address`.
    KN_LOG_DEBUG(Market::table.row.log_target, "{}", platform::net::http::masked_signature(*uri));
    std::string description = "Place order for " + platform::text::debug(request);
    std::string address = std::move(*uri);
    auto reply = co_await connection_.send(HttpMethod::Post, std::move(address), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<CreateOrderResult>(*reply);
}

template <class Market>
Task<UnifiedOrder<typename Market::CancelOrderResult>> Client<Market>::cancel_order(CancelOrderRequest request) const {
    // send_cancel asks for the symbol through a callback that may fail and may consult the extras;
    // on these markets the pair alone decides and no error is returned. The named object lives in
    // this coroutine's frame and so lasts until the awaited call is done.
    const SymbolOf symbol_of = [](const CurrencyPair& pair, const std::optional<ExtraParams>&) {
        return Result<std::string>(pair.to_symbol());
    };
    auto reply = co_await send_cancel(connection_, Market::table.order_path, std::move(request), symbol_of);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<CancelOrderResult>(*reply);
}

// The extras are accepted but not used: the parameter is unnamed and only the symbol is sent. The
// reply body is not read either, so success says nothing about how many orders were cancelled.
template <class Market>
Task<void> Client<Market>::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    QueryParams params{{"symbol", symbol.to_symbol()}};
    std::string description = "Cancel all order";
    auto reply = co_await connection_.request(HttpMethod::Delete, Market::table.open_orders_path, std::move(params),
                                              Signing::Signed, "cancel_all_orders", std::move(description));
    // Having nothing to cancel counts as success, so calling this twice in a row does not fail the
    // second time. Every other error is passed on.
    if (!reply && !nothing_open(reply.error())) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

template <class Market>
Task<std::vector<UnifiedOrder<typename Market::GetOrderResult>>> Client<Market>::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    // Without a pair no "symbol" is sent, and the venue then answers for all symbols of the
    // account.
    if (symbol) params["symbol"] = symbol->to_symbol();
    // On a market whose table does not enable these filters the extras are ignored without an
    // error; where it does, a bad filter ends the call before any request.
    if (Market::table.open_order_extras && extra_params) {
        auto added = add_open_order_filters(params, *extra_params);
        if (!added) co_return std::unexpected(std::move(added.error()));
    }
    std::string description = "Get open orders";
    auto reply = co_await connection_.request(HttpMethod::Get, Market::table.open_orders_path, std::move(params),
                                              Signing::Signed, "get_open_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Parsing and conversion are separate here too, but over a list: if read_orders fails, the
    // whole call fails and no partial list is returned.
    auto records = binance::models::read_orders<GetOrderResult>(reply->content);
    if (!records) co_return std::unexpected(parse_failure("order", records.error(), reason_cut));
    co_return binance::models::to_unified_orders(std::move(*records));
}

// The member templates are defined in this source file, so other files link only against the
// markets instantiated here. A new market needs its own line, or its calls fail at link time.
template class Client<SpotMarket>;
template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest
