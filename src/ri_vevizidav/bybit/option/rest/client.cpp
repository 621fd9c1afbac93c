/*
 * Turns unified option requests into Bybit v5 calls and their answers back into unified types.
 * Each operation that names an option first resolves the pair and extra parameters to an exchange
 * symbol, then builds the request, hands it to the shared `kit` functions and passes any failure
 * on as an unexpected result. Orders and amendments also have their quantity checked against the
 * instrument list loaded by `create`, so a refusal there comes before any order request. Batches
 * reuse the single-order builders. The operations are const and read the client's connection and
 * symbol tables, which `create` fills before handing the client out.
 */
#include "ri_vevizidav/bybit/option/rest/client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/models/option_symbol.h"
#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::option::rest {

namespace json = platform::json;
namespace kit = bybit::rest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::UnifiedOrder;
using InstrumentList = models::GetOptionSymbolResult;

namespace {

// The option a pair's base and the option parameters name: the pair written with the option name as its quote
// (what refusals show), and Bybit's symbol for it.
struct NamedOption {
    CurrencyPair pair;
    std::string symbol;
};

// Without a table of listed options, the name of the extras; with one, an option settled in the pair's quote where
// the market lists one under the name with that quote after it (BTC/USDT: BTC-27MAR26-70000-P-USDT), as Bybit names
// its USDT-settled options. A pair whose quote holds the rest of the name, as a position carries it, names that
// option (zq_core/domain/option_name.h).
Result<NamedOption> named_option(const CurrencyPair& pair, const std::optional<ExtraParams>& extra_params,
                                 const Client::SymbolTable* listed = nullptr) {
    // The quote is tried first because a pair that already carries the option name needs neither
    // the extras nor the table. With quote "27MAR26-70000-P" and base BTC, the symbol becomes
    // "BTC-27MAR26-70000-P" and the pair is returned unchanged.
    if (const auto rest = zq_core::domain::option_name_in_quote(pair, extra_params)) {
        return NamedOption{pair, pair.base + "-" + std::string(*rest)};
    }
    // From here the name comes from the extra parameters. A name that cannot be built is refused
    // first, ahead of the check that pair and extras together name one option.
    auto name = models::checked_option_name(extra_params);
    if (!name) return std::unexpected(std::move(name.error()));
    if (auto named = zq_core::domain::check_one_option(pair, extra_params, exchange_value); !named) {
        return std::unexpected(std::move(named.error()));
    }
    std::string symbol = pair.base + "-" + *name;
    // With BTC/USDT and the name "27MAR26-70000-P", the table is asked for
    // "BTC-27MAR26-70000-P-USDT". If it is listed, both name and symbol take the suffix, so the
    // pair shown and the symbol sent stay in step; otherwise both stay as they were. An empty
    // quote skips the lookup, since it would leave a trailing dash.
    if (listed != nullptr && !pair.quote.empty() && listed->contains(symbol + "-" + pair.quote)) {
        name->append("-").append(pair.quote);
        symbol.append("-").append(pair.quote);
    }
    // The returned pair has the option name as its quote, so later messages show the option rather
    // than the caller's settlement coin.
    return NamedOption{CurrencyPair(pair.base, std::move(*name)), std::move(symbol)};
}

Result<std::optional<std::string>> option_symbol(const std::optional<CurrencyPair>& pair,
                                                 const std::optional<ExtraParams>& extra_params) {
    // No pair is a success holding an empty optional, which callers must tell apart from an error:
    // it means no symbol filter.
    if (!pair) return std::optional<std::string>();
    // No table is passed, because this serves the request that fetches the instrument list. The
    // quote suffix is therefore not added here: BTC/USDT with extras for 27MAR26-70000-P asks for
    // "BTC-27MAR26-70000-P".
    auto named = named_option(*pair, extra_params);
    if (!named) return std::unexpected(std::move(named.error()));
    return std::optional<std::string>(std::move(named->symbol));
}

// What a list or a cancel-all asks for: the option the pair names ("symbol"), or every option of the pair's base
// ("baseCoin", as Bybit takes it for options) where it names none (zq_core/domain/option_name.h); the caller's extras
// beside it. A badly named option refuses the call before anything is sent.
struct Selection {
    // Empty when the request covers a whole base or has no pair at all; otherwise the exact
    // exchange symbol.
    std::optional<std::string> symbol;
    std::optional<ExtraParams> extra_params;
};

Result<Selection> selection(const std::optional<CurrencyPair>& pair, std::optional<ExtraParams> extra_params,
                            const Client::SymbolTable& listed) {
    // Without a pair nothing is narrowed: the caller's extras pass through unchanged and no
    // "baseCoin" is added.
    if (!pair) return Selection{std::nullopt, std::move(extra_params)};
    auto selected = zq_core::domain::option_selection(*pair, extra_params, exchange_value);
    if (!selected) return std::unexpected(std::move(selected.error()));
    if (*selected == zq_core::domain::OptionSelection::Underlying) {
        // Works on a copy, starting from an empty map if the caller gave no extras. `try_emplace`
        // leaves an existing "baseCoin" alone, so the caller's own value wins over the pair's
        // base.
        ExtraParams by_base = extra_params.value_or(ExtraParams{});
        by_base.try_emplace("baseCoin", pair->base);
        return Selection{std::nullopt, std::move(by_base)};
    }
    auto named = named_option(*pair, extra_params, &listed);
    if (!named) return std::unexpected(std::move(named.error()));
    // The extras are moved out last, after `option_selection` and `named_option` have read them.
    // `named` owns its strings, so the move does not disturb the symbol.
    return Selection{std::move(named->symbol), std::move(extra_params)};
}

}  // namespace

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // The connection and the instrument list are opened together and awaited, so no client exists
    // until both are ready. If opening fails, its error is returned and no client is built.
    auto opened = co_await kit::open_market<InstrumentList>(market, std::move(api_key), std::move(api_secret),
                                                            environment, std::move(client_id), recv_window,
                                                            std::move(cache), std::move(settings));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    Client client(std::move(*opened));
    // `Client` declares its move operations, which rules out copying, so it has to be moved into
    // the result.
    co_return std::move(client);
}

Task<InstrumentList> get_symbol_info(const kit::Connection& connection, std::optional<CurrencyPair> symbol,
                                     std::optional<ExtraParams> extra_params) {
    // The symbol is worked out before `extra_params` is moved into the request below, as the
    // option's name may come from those extras. A name that does not read ends the call here.
    auto text = option_symbol(symbol, extra_params);
    if (!text) co_return std::unexpected(std::move(text.error()));
    co_return co_await kit::get_symbol_info<InstrumentList>(connection, std::move(*text), std::move(extra_params));
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>& extra_params) const {
    // Returns a copy of the whole table, so the caller's map is independent of this client.
    if (!symbol) return unified_symbol_info_;
    // Two tables take part: `symbol_info_` decides whether the name gets the quote suffix, and the
    // resulting symbol is then looked up in `unified_symbol_info_`.
    auto named = named_option(*symbol, extra_params, &symbol_info_);
    if (!named) return std::unexpected(std::move(named.error()));
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, named->symbol);
}

namespace {

// The members of one placement: the option checked against its instrument.
Result<json::Value::Object> placement(const Client& client, const zq_core::domain::OrderRequest& request,
                                      std::optional<std::string>* referer) {
    // Shared by single and batch placement. `referer` is an output for the header value:
    // `place_order` passes the address of a local, while the batch passes null.
    auto named = named_option(request.currency_pair, request.extra_params, &client.symbol_info());
    if (!named) return std::unexpected(std::move(named.error()));
    // The lot is looked up by the resolved symbol, so a USDT-suffixed option is checked against
    // its own instrument. This must come before the symbol is moved into the order item below.
    auto qty =
        kit::checked_quantity(market, kit::lot_of(client.symbol_info(), named->symbol), named->pair, request.quantity);
    if (!qty) return std::unexpected(std::move(qty.error()));
    return kit::order_item(market, request, std::move(named->symbol), std::move(*qty), referer);
}

// The members of one amendment: the option checked against its instrument (refusals show the request's pair).
Result<json::Value::Object> amendment(const Client& client, const zq_core::domain::ReplaceOrderRequest& request) {
    auto named = named_option(request.currency_pair, request.extra_params, &client.symbol_info());
    if (!named) return std::unexpected(std::move(named.error()));
    // The quantity goes through the same lot check as a new order, again before the symbol is
    // moved into the item.
    auto qty = kit::checked_quantity(market, kit::lot_of(client.symbol_info(), named->symbol), request.currency_pair,
                                     request.quantity);
    if (!qty) return std::unexpected(std::move(qty.error()));
    auto item = kit::amend_item(request, std::move(named->symbol), std::move(*qty));
    // Just these extras are asked to be copied into the amendment. The parameters that name the
    // option are already spent on its symbol.
    kit::copy_params(item, request.extra_params, {"baseCoin", "settleCoin", "orderFilter"});
    return item;
}

// The members of one cancellation.
Result<json::Value::Object> cancellation(const Client& client, const zq_core::domain::CancelOrderRequest& request) {
    // The pair is optional in a cancel request, and it is dereferenced on the next line, so its
    // absence has to be refused first.
    if (!request.currency_pair) return std::unexpected(GeneralError("Symbol is required!"));
    auto named = named_option(*request.currency_pair, request.extra_params, &client.symbol_info());
    if (!named) return std::unexpected(std::move(named.error()));
    json::Value::Object item;
    // A cancellation carries a symbol and an order identification but no quantity, so no lot check
    // is made.
    item["symbol"] = json::Value(std::move(named->symbol));
    kit::put_order_id(item, request.order_id);
    return item;
}

}  // namespace

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(zq_core::domain::OrderRequest request) const {
    std::string description = "Place order for " + platform::text::debug(request);
    std::optional<std::string> referer;
    // `placement` reads the request by const reference and fills the local `referer`. The request
    // stays whole for the conversion at the end, and the header can be built from `referer` once
    // this has returned.
    auto item = placement(*this, request, &referer);
    if (!item) co_return std::unexpected(std::move(item.error()));
    auto answer = co_await kit::post_order<models::CreateOrderResult>(connection_, "/v5/order/create", std::move(*item),
                                                                      kit::referer_header(referer), "place_order",
                                                                      std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // The unified order is made from the exchange's answer together with the original request.
    co_return models::to_unified_order(*answer, request, exchange_value);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(
    zq_core::domain::ReplaceOrderRequest request) const {
    std::string description = "Replace order for " + platform::text::debug(request);
    auto item = amendment(*this, request);
    if (!item) co_return std::unexpected(std::move(item.error()));
    // Here the header is taken straight from the request's extras, without the output parameter
    // that placement uses.
    auto answer = co_await kit::post_order<models::ReplaceOrderResult>(connection_, "/v5/order/amend", std::move(*item),
                                                                       kit::referer_header(request.extra_params),
                                                                       "replace_order", std::move(description));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, request, exchange_value);
}

Task<UnifiedOrder<models::CancelOrderResult>> Client::cancel_order(zq_core::domain::CancelOrderRequest request) const {
    auto item = cancellation(*this, request);
    if (!item) co_return std::unexpected(std::move(item.error()));
    // No extra headers are sent, and the description is fixed text that does not include the
    // request.
    auto answer = co_await kit::post_order<models::CancelOrderResult>(connection_, "/v5/order/cancel", std::move(*item),
                                                                      {}, "cancel_order", "Cancel order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(*answer, exchange_value);
}

Task<void> Client::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
    // The pair is mandatory here, so a successful selection holds either the option's symbol or a
    // "baseCoin" entry. An unqualified BTC pair thus selects by base BTC.
    auto selected = selection(symbol, std::move(extra_params), symbol_info_);
    if (!selected) co_return std::unexpected(std::move(selected.error()));
    co_return co_await kit::cancel_all_orders(connection_, std::move(selected->symbol), selected->extra_params);
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // With no pair, the selection has no symbol and adds no "baseCoin"; the caller's extras alone
    // shape the query.
    auto selected = selection(symbol, std::move(extra_params), symbol_info_);
    if (!selected) co_return std::unexpected(std::move(selected.error()));
    co_return co_await kit::get_open_orders(connection_, std::move(selected->symbol), selected->extra_params);
}

Task<std::vector<zq_core::domain::UnifiedPosition>> Client::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    auto selected = selection(symbol, std::move(extra_params), symbol_info_);
    if (!selected) co_return std::unexpected(std::move(selected.error()));
    // `selected` stays in this coroutine's frame until the await ends, which matters because the
    // callee takes the extras by reference. `symbols_listing()` supplies the lookup used to
    // convert each position.
    co_return co_await kit::get_open_positions(connection_, std::move(selected->symbol), selected->extra_params,
                                               symbols_listing());
}

Task<std::vector<zq_core::domain::UnifiedBalance>> Client::get_account_balance(
    std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const {
    // `coins` and `extra_params` are passed by reference; they are this coroutine's own parameters
    // and live until the awaited call finishes.
    co_return co_await kit::get_account_balance(connection_, coins, extra_params);
}

Task<BatchOutcomes<models::CreateBatchOrderResult>> Client::place_batch_order(
    std::vector<zq_core::domain::OrderRequest> requests) const {
    std::string description = "Place batch order for " + platform::text::debug(requests);
    json::Value::Array items;
    items.reserve(requests.size());
    // The items are all built before anything is sent, in the order of the requests. If the second
    // of three is refused, the third is not looked at, no order goes out, and the whole call
    // returns that error instead of a per-entry outcome.
    for (const auto& request : requests) {
        auto item = placement(*this, request, nullptr);
        if (!item) co_return std::unexpected(std::move(item.error()));
        items.emplace_back(std::move(*item));
    }
    co_return co_await kit::send_batch<models::CreateBatchOrderInfo>(
        connection_, "/v5/order/create-batch", std::move(items), "place_batch_order", std::move(description));
}

Task<BatchOutcomes<models::CancelBatchOrderResult>> Client::cancel_batch_order(
    std::vector<zq_core::domain::CancelOrderRequest> requests) const {
    json::Value::Array items;
    items.reserve(requests.size());
    // Each request needs its own pair: one without it fails the whole batch before sending.
    for (const auto& request : requests) {
        auto item = cancellation(*this, request);
        if (!item) co_return std::unexpected(std::move(item.error()));
        items.emplace_back(std::move(*item));
    }
    co_return co_await kit::send_batch<models::CancelBatchOrderInfo>(
        connection_, "/v5/order/cancel-batch", std::move(items), "cancel_batch_order", "Cancel order");
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<zq_core::domain::ReplaceOrderRequest> requests) const {
    std::string description = "Replace order for " + platform::text::debug(requests);
    json::Value::Array items;
    items.reserve(requests.size());
    // As with placement, one refused amendment stops the batch while it is still local, so no part
    // of it reaches the exchange.
    for (const auto& request : requests) {
        auto item = amendment(*this, request);
        if (!item) co_return std::unexpected(std::move(item.error()));
        items.emplace_back(std::move(*item));
    }
    co_return co_await kit::send_batch<models::ReplaceBatchOrderInfo>(
        connection_, "/v5/order/amend-batch", std::move(items), "replace_batch_order", std::move(description));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    // Fails without touching the connection, whatever the arguments, which is why they are left
    // unnamed.
    co_return std::unexpected(kit::not_supported(market, "get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::bybit::option::rest

void platform::text::Debug<ri_vevizidav::bybit::option::rest::Client>::write(
    std::string& out, const ri_vevizidav::bybit::option::rest::Client& c) {
    zq_core::client::rest::write_market_client_debug(out, c);
}
