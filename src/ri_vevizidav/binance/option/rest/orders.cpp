// Placing and cancelling option orders, cancelling all orders of an option, and the open orders.

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/option/models/symbol_rules.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "ri_vevizidav/binance/rest/operations.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::binance::option::rest {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::TimeInForce;
using zq_core::domain::UnifiedOrder;

namespace {

// The parameters of one placement after the checks against the option's rules (nothing is sent when one fails).
Result<QueryParams> order_params(const SymbolTable& symbols, const OrderRequest& request) {
    // The name is built first because it is the key of the symbol table, and truncated_quantity
    // takes it further down. It is therefore moved into the parameters only once both have used
    // it.
    auto symbol = option_symbol(request.currency_pair, request.extra_params);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    const auto found = symbols.find(*symbol);
    if (found == symbols.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::SymbolLimits limits = models::symbol_limits(found->second);
    if (!limits.price) return std::unexpected(GeneralError("no min_price"));
    // The dereferences of limits.lot below rely on this check, so it has to stay ahead of them.
    if (!limits.lot) return std::unexpected(GeneralError("no min_qty"));
    const double quantity = request.quantity;
    // The bounds are inclusive, and the test is written as a negated "within" so that a NaN
    // quantity, for which every comparison is false, is refused too. With bounds 0.01 and 100,
    // 0.01 passes while 0.005 and 100.5 are refused.
    if (!(quantity >= limits.lot->min_qty && quantity <= limits.lot->max_qty)) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            message_with_numbers("The quantity is invalid: ", quantity,
                                 ", quantity must be within: ", limits.lot->min_qty, " and: ", limits.lot->max_qty)));
    }
    // The bounds above are checked on the quantity as the caller gave it; what is sent is the
    // quantity truncated to the lot step. With a step of 0.01, 0.129 goes out as 0.12.
    const auto truncated = truncated_quantity(quantity, limits.lot->step_size, *symbol);
    if (!truncated) return std::unexpected(truncated.error());

    QueryParams params;
    if (request.client_order_id) params["clientOrderId"] = request.client_order_id->value;
    params["symbol"] = std::move(*symbol);
    params["side"] = zq_core::domain::to_exchange_string(request.side, exchange_value);
    params["quantity"] = float_text(*truncated);
    const OrderTypeKind kind = request.order_type.kind;
    // A market order carries neither "price" nor "timeInForce"; both are set only in the other
    // branch.
    if (kind == OrderTypeKind::Market) {
        params["type"] = "MARKET";
    } else {
        // The options API has no post-only time in force: a post-only order (LimitMaker included) is a limit
        // order with "postOnly".
        const bool post_only =
            request.post_only || kind == OrderTypeKind::LimitMaker || request.time_in_force == TimeInForce::PostOnly;
        params["type"] = kind == OrderTypeKind::LimitMaker
                             ? std::string("LIMIT")
                             : zq_core::domain::to_exchange_string(request.order_type, exchange_value);
        params["price"] = float_text(request.price);
        // PostOnly has already been turned into the flag above, so the order itself rests as GTC.
        // A Limit order with PostOnly at 350 goes out with price 350, GTC and "postOnly" "true";
        // one with IOC and no post-only request keeps IOC and gets no "postOnly".
        const TimeInForce tif =
            request.time_in_force == TimeInForce::PostOnly ? TimeInForce::GTC : request.time_in_force;
        params["timeInForce"] = zq_core::domain::to_exchange_string(tif, exchange_value);
        if (post_only) params["postOnly"] = "true";
    }
    if (request.reduce_only && !request.hedge_mode) params["reduceOnly"] = "true";
    // order_members leaves out the three option_* extras, which have already been spent on the
    // symbol and must not appear as parameters of their own.
    copy_placement_extras(params, request, order_members);
    return params;
}

// The underlying of the pair's options as Binance names it ("BTCUSDT"), from the listed options of its base; a base
// with no option listed is refused before sending.
Result<std::string> underlying_of(const SymbolTable& symbols, const CurrencyPair& pair) {
    // The dash closes the base, so that BTC matches BTC-240329-70000-C but not an option of a
    // longer base such as BTCX-240329-70000-C.
    const std::string prefix = pair.base + "-";
    // The table is unordered, so whichever matching option comes first decides. This relies on the
    // options of one base sharing one underlying. An entry with an empty underlying is passed
    // over, and the pair's quote is not consulted.
    for (const auto& [symbol, data] : symbols) {
        if (symbol.starts_with(prefix) && !data.underlying.empty()) return data.underlying;
    }
    return std::unexpected(zq_core::domain::refused_unlisted_pair(pair));
}

// Placement and cancellation share this step: the answer is one order record of the caller's type,
// which is then moved into the unified order. An answer that does not read becomes a parse failure
// naming "order".
template <class Record>
Result<UnifiedOrder<Record>> read_unified(const zq_core::client::rest::RestResponse& reply) {
    auto record = read_body<Record>(reply, "order", reason_cut);
    if (!record) return std::unexpected(std::move(record.error()));
    return binance::models::to_unified_order(std::move(*record));
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    auto params = order_params(symbol_info_, request);
    if (!params) co_return std::unexpected(std::move(params.error()));
    // Signing writes "timestamp" into the parameters and covers the query as it stands, so every
    // parameter must be in place before this call. A refusal up to here sends nothing.
    auto uri = url("/eapi/v1/order", *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Place order for " + platform::text::debug(request);
    std::string address = std::move(*uri);
    auto reply = co_await connection_.send(HttpMethod::Post, std::move(address), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CreateOrderResult>(*reply);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(CancelOrderRequest request) const {
    // send_cancel is shared with markets that name a symbol from the pair alone, so the naming is
    // handed in; here it also needs the extras. The symbol table is not consulted, so an option
    // absent from it is not refused on that ground here.
    const SymbolOf symbol_of = [](const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params) {
        return option_symbol(pair, extra_params);
    };
    // The options API names an order's client id "clientOrderId" in a cancellation too.
    auto reply = co_await send_cancel(connection_, "/eapi/v1/order", std::move(request), symbol_of, "clientOrderId");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<models::CancelOrderResult>(*reply);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    // Extras that name an option badly must stop the call here. Falling through to the underlying
    // would cancel far more orders than the caller meant.
    auto selected = zq_core::domain::option_selection(symbol, extra_params, exchange_value);
    if (!selected) co_return std::unexpected(std::move(selected.error()));
    // The option the pair names, or every option of its underlying.
    const bool by_underlying = *selected == zq_core::domain::OptionSelection::Underlying;
    auto name = by_underlying ? underlying_of(symbol_info_, symbol) : option_symbol(symbol, extra_params);
    if (!name) co_return std::unexpected(std::move(name.error()));
    // The parameter name and the path must follow the same choice. BTC/USDT without extras sends
    // underlying=BTCUSDT to the ByUnderlying path; with the extras for a 70000 call it sends
    // symbol=BTC-240329-70000-C to the other.
    QueryParams params{{by_underlying ? "underlying" : "symbol", std::move(*name)}};
    const std::string_view path = by_underlying ? "/eapi/v1/allOpenOrdersByUnderlying" : "/eapi/v1/allOpenOrders";
    std::string description = "Cancel all order";
    auto reply = co_await connection_.request(HttpMethod::Delete, path, std::move(params), Signing::Signed,
                                              "cancel_all_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // A reply that arrived is not yet a success: the market's check still judges its body.
    co_return option_market.cancel_all_check(*reply, reason_cut);
}

Task<std::vector<UnifiedOrder<models::GetOrderResult>>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    // Without a pair no "symbol" is sent, which asks for the orders of every option.
    if (symbol) {
        auto name = named_option(*symbol, extra_params, "open orders");
        if (!name) co_return std::unexpected(std::move(name.error()));
        params["symbol"] = std::move(*name);
    }
    if (extra_params) {
        static constexpr std::string_view filters[] = {"orderId", "startTime", "endTime", "limit"};
        // Only the extras listed in filters are passed on. A refused value, such as a limit of
        // 1001, ends the call before anything is sent.
        auto copied = copy_open_order_filters(params, *extra_params, filters);
        if (!copied) co_return std::unexpected(std::move(copied.error()));
    }
    std::string description = "Get open orders";
    auto reply = co_await connection_.request(HttpMethod::Get, "/eapi/v1/openOrders", std::move(params),
                                              Signing::Signed, "get_open_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The list is read as a whole, so a failed read returns the error and no partial list.
    auto records = read_body<std::vector<models::GetOrderResult>>(*reply, "order", reason_cut);
    if (!records) co_return std::unexpected(std::move(records.error()));
    co_return binance::models::to_unified_orders(std::move(*records));
}

}  // namespace ri_vevizidav::binance::option::rest
