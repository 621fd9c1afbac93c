/*
 * Carries out the client's operations for whichever market the template is given. The order
 * operations build their parameters, await one request on the shared connection and read the body
 * into unified types; the first step that fails ends the operation with its error. Paths,
 * permitted extras, error texts and record types come from the Market type and its constant table,
 * so a new venue is fitted in there and not here. The symbol tables are filled through create and
 * only read afterwards. The helper nothing_open is merely declared here, so the program must link
 * the unit that defines it.
 */
#pragma once

// The operations of the spot client template (client.h), for the unit of each venue that instantiates it
// (`template class Client<SpotMarket>;`): construction and symbol lookup, placing and cancelling orders,
// cancelling all of a symbol, the open orders, the wallet balance and the depth snapshot, and the operations the
// spot markets do not offer.

#include "platform/log/log.h"
#include "platform/net/http/masked_url.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/binance/spot/models/balance.h"
#include "ri_vevizidav/binance/spot/models/margin_account.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/order_params.h"

namespace ri_vevizidav::binance::spot::rest {

namespace detail {

// Shared by placing and cancelling, which differ only in the record type they name. A body that
// does not read becomes a parse failure about an "order", with the market's cut passed along; a
// record that reads is moved into the unified order.
template <class Record>
Result<zq_core::domain::UnifiedOrder<Record>> read_unified(const zq_core::client::rest::RestResponse& reply,
                                                           ReasonCut cut) {
    auto record = binance::models::read_order<Record>(reply.content);
    if (!record) return std::unexpected(parse_failure("order", record.error(), cut));
    return binance::models::to_unified_order(std::move(*record));
}

// The answer of Binance's request form to cancelling the orders of a symbol that has none ("Unknown order sent.").
bool nothing_open(const GeneralError& error);

}  // namespace detail

template <class Market>
Task<Client<Market>> Client<Market>::create(std::string api_key, std::string api_secret,
                                            zq_core::domain::Environment environment,
                                            std::optional<std::string> client_id,
                                            std::optional<std::uint64_t> recv_window,
                                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // Ties the market's own conversion to its exchange value, so the opening step needs to know
    // neither. It must not capture locals by reference: create is no coroutine, and its locals are
    // gone once the task has been returned.
    const auto convert = [](const SymbolInfoResult& info) {
        return Market::to_unified_symbol_info(info, Market::table.row.exchange);
    };
    // Client is named as a template argument because its constructor is private and open to the
    // base through the friend declaration. The word template is required since Base depends on
    // Market.
    return Base::template open_client<Client, SymbolInfoResult>(
        Market::table.row, std::move(api_key), std::move(api_secret), environment, std::move(client_id), recv_window,
        std::move(cache), std::move(settings), convert);
}

template <class Market>
Result<SymbolInfoMap> Client<Market>::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                                       const std::optional<ExtraParams>&) const {
    // Answers from the table held in memory without a request, so a symbol listed after the client
    // was built is not found.
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, exchange());
}

template <class Market>
Task<zq_core::domain::UnifiedOrder<typename Market::CreateOrderResult>> Client<Market>::place_order(
    zq_core::domain::OrderRequest request) const {
    // Checks run before anything is sent. On Binance's markets the result holds the quantity cut
    // to the LOT_SIZE step: 1.239 with a step of 0.01 becomes 1.23. A venue using
    // UncheckedPlacement gets the asked quantity back as it was. The result therefore travels on
    // beside the request.
    auto checked = Market::check_order(symbol_info_, request);
    if (!checked) co_return std::unexpected(std::move(checked.error()));
    auto params = placement_params(request, std::move(*checked), placement_rules(Market::table));
    if (!params) co_return std::unexpected(std::move(params.error()));
    // The address is built and signed here, once, so the call further down is send, which takes a
    // finished address, and not request, which takes parameters and a signing mode.
    auto uri = this->url(Market::table.order_path, *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    // The address carries the signature, so it is masked before it reaches the log. This has to
    // come before the address is moved out below.
    KN_LOG_DEBUG(Market::table.row.log_target, "{}", platform::net::http::masked_signature(*uri));
    std::string description = "Place order for " + platform::text::debug(request);
    std::string address = std::move(*uri);
    auto reply = co_await connection_.send(HttpMethod::Post, std::move(address), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return detail::read_unified<CreateOrderResult>(*reply, Market::table.row.reason_cut);
}

template <class Market>
Task<zq_core::domain::UnifiedOrder<typename Market::CancelOrderResult>> Client<Market>::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    // The symbol is spelled from the pair alone, with no look at the symbol table, so a pair
    // missing from it can still be cancelled. The Result wrapper is there for the signature; this
    // version cannot refuse.
    const SymbolOf symbol_of = [](const zq_core::domain::CurrencyPair& pair, const std::optional<ExtraParams>&) {
        return Result<std::string>(pair.to_symbol());
    };
    auto reply = co_await send_cancel(connection_, Market::table.order_path, std::move(request), symbol_of);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return detail::read_unified<CancelOrderResult>(*reply, Market::table.row.reason_cut);
}

template <class Market>
Task<void> Client<Market>::cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams>) const {
    QueryParams params{{"symbol", symbol.to_symbol()}};
    std::string description = "Cancel all order";
    auto reply = co_await connection_.request(HttpMethod::Delete, Market::table.open_orders_path, std::move(params),
                                              Signing::Signed, "cancel_all_orders", std::move(description));
    if (!reply) {
        // Must be tested before the next line moves the error away. Code -2011 ends in success,
        // while another code, or an error with no ExchangeError inside, goes back to the caller.
        if (detail::nothing_open(reply.error())) co_return Result<void>{};
        co_return std::unexpected(std::move(reply.error()));
    }
    co_return Market::table.row.cancel_all_check(*reply, Market::table.row.reason_cut);
}

template <class Market>
Task<std::vector<zq_core::domain::UnifiedOrder<typename Market::GetOrderResult>>> Client<Market>::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    QueryParams params;
    // Without a pair the parameter is left out altogether, which asks for the open orders of every
    // symbol.
    if (symbol) params["symbol"] = symbol->to_symbol();
    // The table decides whether extras count: SpotMarket sets the flag and passes them on,
    // MarginMarket clears it and ignores them without an error. Where they count, a bad one fails
    // here, before a request is made.
    if (Market::table.open_order_extras && extra_params) {
        auto added = add_open_order_filters(params, *extra_params);
        if (!added) co_return std::unexpected(std::move(added.error()));
    }
    std::string description = "Get open orders";
    auto reply = co_await connection_.request(HttpMethod::Get, Market::table.open_orders_path, std::move(params),
                                              Signing::Signed, "get_open_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // The list counterpart of read_unified, with the same "order" subject in its parse failure.
    auto records = binance::models::read_orders<GetOrderResult>(reply->content);
    if (!records) co_return std::unexpected(parse_failure("order", records.error(), Market::table.row.reason_cut));
    co_return binance::models::to_unified_orders(std::move(*records));
}

template <class Market>
Task<std::vector<zq_core::domain::UnifiedBalance>> Client<Market>::get_account_balance(
    std::optional<std::vector<std::string>>, std::optional<ExtraParams>) const {
    QueryParams params;
    std::string description = "Get wallet balance";
    // One flag picks both the path and the record the body is read into. The two must stay in
    // step, since each path answers in its own form. It is an ordinary if, so both branches have
    // to compile for every market.
    const bool margin = Market::table.balance_account == BalanceAccount::CrossMargin;
    auto reply = co_await connection_.request(
        HttpMethod::Get, margin ? "/sapi/v1/margin/account" : "/sapi/v1/capital/config/getall", std::move(params),
        Signing::Signed, "get_account_balance", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    if (margin) {
        auto account =
            read_body<models::margin::Account>(*reply, Market::table.balance_subject, Market::table.row.reason_cut);
        if (!account) co_return std::unexpected(std::move(account.error()));
        co_return models::margin::to_unified_balances(std::move(*account), exchange());
    }
    auto coins =
        read_body<models::BalanceResultResponse>(*reply, Market::table.balance_subject, Market::table.row.reason_cut);
    if (!coins) co_return std::unexpected(std::move(coins.error()));
    co_return models::to_unified_balances(std::move(*coins), exchange());
}

template <class Market>
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client<Market>::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // Left to the market type because venues differ in their depth record; Binance's two markets
    // inherit one version from BinanceSpotVenue.
    return Market::get_order_book_snapshot(connection_, exchange(), unified_symbol_info_, std::move(symbol),
                                           std::move(extra_params));
}

template <class Market>
Task<std::vector<zq_core::domain::UnifiedPosition>> Client<Market>::get_open_positions(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    // Being a coroutine, it delivers the refusal when awaited, like any other failure, and the
    // connection is never used.
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

template <class Market>
Task<zq_core::domain::UnifiedOrder<typename Market::CreateOrderResult>> Client<Market>::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    // The text starts with a space because the exchange's name is put in front of it.
    co_return std::unexpected(binance::not_offered(exchange(), " does not support replace_order"));
}

}  // namespace ri_vevizidav::binance::spot::rest
