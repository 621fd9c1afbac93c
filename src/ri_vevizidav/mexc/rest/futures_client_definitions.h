/*
 * Implements a futures client, fixed to one market row at compile time, that loads the contract
 * list when it is created and then checks orders against tables it keeps. `symbol_info_` holds the
 * raw contracts and `unified_symbol_info_` their rules, both under the contract symbol, while
 * `joined_symbols_` leads from base followed by quote back to that symbol. An order's pair is
 * resolved to a raw contract, then to its rules, and only then are its parameters built. Requests
 * for orders, positions and balances go through shared operations that are given this client.
 */
#pragma once

// The operations of the futures client template (futures_client.h), for the unit of each market that instantiates
// it (`template class Client<linear_market>;`).

#include <cmath>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/models/usdm_account.h"
#include "ri_vevizidav/binance/rest/futures_operations.h"
#include "ri_vevizidav/mexc/rest/futures_client.h"
#include "ri_vevizidav/mexc/rest/operations.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::mexc::futures {

template <const FuturesMarket& Market>
Task<Client<Market>> Client<Market>::create(std::string api_key, std::string api_secret,
                                            zq_core::domain::Environment environment,
                                            std::optional<std::string> client_id,
                                            std::optional<std::uint64_t> recv_window,
                                            zq_core::domain::SharedCache cache, ClientSettings settings) {
    // The lambda needs no capture: `Market` is a template argument and `exchange()` is called
    // without an object. It can therefore be handed on without tying it to the locals of this
    // function.
    const auto convert = [](const models::futures::Response& response) {
        return models::futures::to_unified_symbol_info(response.data, exchange(), Market.bounds);
    };
    // The `template` keyword is required because `Base` depends on the template parameter; without
    // it the `<` would parse as a comparison.
    return Base::template open_client<Client, models::futures::Response>(
        Market.row, std::move(api_key), std::move(api_secret), environment, std::move(client_id), recv_window,
        std::move(cache), std::move(settings), convert);
}

template <const FuturesMarket& Market>
Client<Market>::Client(OpenedMarket<models::futures::Response> opened)
    : Base(std::move(opened), &models::futures::Response::data) {
    // This runs in the constructor body because it needs `symbol_info_` already filled. A contract
    // BTC_USDT with base BTC and quote USDT adds the entry BTCUSDT leading to BTC_USDT. If two
    // contracts share base and quote, the one visited last wins.
    for (const auto& [symbol, contract] : symbol_info_) {
        joined_symbols_.insert_or_assign(contract.base_asset + contract.quote_asset, symbol);
    }
}

// Accepts either spelling, trying the contract symbol first and the joined one second. The result
// points into `symbol_info_`, so it must not outlive that entry; null means that neither spelling
// is known.
template <const FuturesMarket& Market>
const models::futures::SymbolInfoResult* Client<Market>::find_contract(std::string_view symbol) const {
    const std::string key(symbol);
    if (const auto found = symbol_info_.find(key); found != symbol_info_.end()) return &found->second;
    const auto joined = joined_symbols_.find(key);
    if (joined == joined_symbols_.end()) return nullptr;
    const auto found = symbol_info_.find(joined->second);
    return found == symbol_info_.end() ? nullptr : &found->second;
}

template <const FuturesMarket& Market>
Result<SymbolInfoMap> Client<Market>::find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                                       const std::optional<ExtraParams>&) const {
    // Without a pair the caller gets a copy of the whole table; with one, a table of a single
    // entry, so both cases have the same form.
    if (!symbol) return unified_symbol_info_;
    std::string key = symbol->to_exchange_symbol(exchange());
    const auto found = unified_symbol_info_.find(key);
    if (found == unified_symbol_info_.end()) {
        // An unknown pair is an error rather than an empty table.
        return std::unexpected(zq_core::domain::GeneralError("Unable to find symbol info for " + key));
    }
    return SymbolInfoMap{{found->first, found->second}};
}

// Checks an order and builds its query parameters, stopping at the first refusal. The kinds of
// order that are not accepted are ruled out before any table is searched.
template <const FuturesMarket& Market>
Result<QueryParams> Client<Market>::order_params(const zq_core::domain::OrderRequest& request) const {
    using zq_core::domain::GeneralError;
    if (auto refused = binance::refuse_protection(request, exchange()); !refused) {
        return std::unexpected(std::move(refused.error()));
    }
    if (auto refused = binance::refuse_block_trade(request.order_type.kind); !refused) {
        return std::unexpected(std::move(refused.error()));
    }
    // The pair's text may match either spelling, but the rules are stored under the contract
    // symbol only, hence the detour through the raw contract. An unknown contract and a contract
    // without rules both end at `end()` and share one error.
    const SymbolInfoResult* contract = find_contract(request.currency_pair.to_symbol());
    const auto rules = contract ? unified_symbol_info_.find(contract->symbol) : unified_symbol_info_.end();
    if (rules == unified_symbol_info_.end()) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    const zq_core::domain::UnifiedSymbolInfo& info = rules->second;
    const double quantity = request.quantity;
    const auto quantity_refused = [&] {
        return binance::message_with_numbers(Market.check_numbers, "The quantity is invalid: ", quantity,
                                             ", quantity must be within: ", info.min_qty);
    };
    // Written as a negated condition so that NaN, which fails each comparison, is refused too.
    if (!(quantity >= info.min_qty)) return std::unexpected(quantity_refused());
    // A quantity the decimal helpers cannot cut (infinite, beyond their range) is refused with the same text.
    const auto truncated = zq_core::utils::truncate_to_precision(quantity, info.quantity_precision);
    if (!truncated) return std::unexpected(quantity_refused());
    // The value is tested with the truncated quantity: at precision 0, 1.9 at a price of 10 counts
    // as 10, not 19. With a minimum of 0 a price of 0 passes, while a NaN price is refused.
    if (!(*truncated * request.price >= info.min_amount)) {
        return std::unexpected(binance::message_with_numbers(Market.check_numbers,
                                                             "The order value is invalid: ", request.price * quantity,
                                                             ", order value must be greater than: ", info.min_amount));
    }
    // The parameters carry the truncated quantity and the pair's own text, not the contract symbol
    // under which the rules were found.
    return binance::usdm_order_params(request, request.currency_pair.to_symbol(), *truncated, Market.order_policy);
}

template <const FuturesMarket& Market>
Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> Client<Market>::place_order(
    zq_core::domain::OrderRequest request) const {
    return binance::futures::place_order<Operations, CreateOrderResult>(*this, std::move(request));
}

template <const FuturesMarket& Market>
Task<zq_core::domain::UnifiedOrder<models::futures::CancelOrderResult>> Client<Market>::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    return binance::futures::cancel_order<Operations, CancelOrderResult>(*this, std::move(request));
}

template <const FuturesMarket& Market>
Task<void> Client<Market>::cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams>) const {
    return binance::futures::cancel_all_orders<Operations>(*this, std::move(symbol));
}

template <const FuturesMarket& Market>
Task<std::vector<zq_core::domain::UnifiedOrder<models::futures::GetOrderResult>>> Client<Market>::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return binance::futures::get_open_orders<Operations, GetOrderResult>(*this, std::move(symbol),
                                                                         std::move(extra_params));
}

template <const FuturesMarket& Market>
Task<std::vector<binance::models::PositionRisk>> Client<Market>::position_information(
    std::optional<std::string> symbol) const {
    return binance::futures::position_information<Operations>(*this, std::move(symbol));
}

// This coroutine reads the client's tables after the await, so the client must outlive the
// returned task.
template <const FuturesMarket& Market>
Task<std::vector<zq_core::domain::UnifiedPosition>> Client<Market>::get_open_positions(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams>) const {
    std::optional<std::string> text;
    if (symbol) text = symbol->to_symbol();
    auto records = co_await position_information(std::move(text));
    if (!records) co_return std::unexpected(std::move(records.error()));
    // The positions name their contract base followed by quote: the table answers under that spelling too.
    SymbolInfoMap table = unified_symbol_info_;
    // The extra spellings go into a local copy, so the client's own table keeps one entry per
    // contract. BTCUSDT gets the same rules as BTC_USDT, and `try_emplace` leaves an entry that
    // already has that key untouched.
    for (const auto& [joined, symbol_text] : joined_symbols_) {
        const auto found = unified_symbol_info_.find(symbol_text);
        if (found != unified_symbol_info_.end()) table.try_emplace(joined, found->second);
    }
    co_return binance::models::open_positions(*records, exchange(), table);
}

template <const FuturesMarket& Market>
Task<std::vector<zq_core::domain::UnifiedBalance>> Client<Market>::get_account_balance(
    std::optional<std::vector<std::string>>, std::optional<ExtraParams>) const {
    // Neither the list of coins nor the extra parameters are passed on, so they do not change the
    // result.
    return binance::futures::get_account_balance<Operations, binance::models::UsdmAccount>(*this, "/v2/account");
}

template <const FuturesMarket& Market>
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client<Market>::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // The `mexc::` prefix is needed because the unqualified name would find this member function,
    // which hides the free one.
    return mexc::get_order_book_snapshot(connection_, "/fapi/v1/depth", exchange(), std::move(symbol),
                                         std::move(extra_params), Market.reason_cut);
}

template <const FuturesMarket& Market>
Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> Client<Market>::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    // With `co_return` the refusal arrives through the task, as the errors of the other operations
    // do, and the request is not looked at.
    co_return std::unexpected(binance::not_offered(exchange(), " does not support replace_order"));
}

}  // namespace ri_vevizidav::mexc::futures
