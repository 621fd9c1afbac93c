/*
 * Serves one KuCoin futures market's account and order calls over a shared signed connection.
 * Opening loads the instruments, and the constructor sorts them into a table of this market's own
 * contracts, a table of contract lots and the unified symbol information. Requests then go to free
 * functions that receive the connection and, for orders and the order book, the contract table.
 * Where the opening supplies a way to ask for the list again, the contract and unified tables can
 * be renewed later. Operations that are not supported answer with a general error.
 */
#include "ri_vevizidav/kucoin/rest/futures_client.h"

#include "platform/text/display.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::kucoin {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;

Task<FuturesClient> FuturesClient::open(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                        AccountSetup account) {
    // Read before `account` is moved into the opening below, after which its settings can no
    // longer be relied on.
    const std::size_t max_pages = account.settings.max_open_order_pages;
    auto opened = co_await open_futures_market(market, std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return FuturesClient(std::move(*opened), max_pages);
}

// The base starts with an empty contract table: choosing the market's own contracts needs the
// market row, which the body reaches through the connection the base now holds.
FuturesClient::FuturesClient(OpenedFuturesMarket opened, std::size_t max_open_order_pages)
    : Base(SharedFuturesConnection(std::move(opened.connection)), std::move(opened.client_id), ContractTable{},
           std::move(opened.instruments.unified)),
      max_open_order_pages_(max_open_order_pages) {
    std::vector<models::futures::SymbolInfoResult>& list = opened.instruments.information.result;
    const FuturesMarket& row = connection_->market();
    // The fetch keeps its own share of the connection and does not point at this client, which may
    // have been moved or destroyed by the time it runs.
    auto fetch = [connection = connection_.shared()] { return get_contract_lots(*connection); };
    // The lots have to be built from the full list before the next statement moves that list away.
    lots_ = std::make_shared<ContractLots>(contract_lots(list, row), std::move(fetch), std::string(row.log_target));
    symbol_info_ = own_contracts(std::move(list), row);
    // A position or order of a contract listed since: the list asked again (once a minute at most), its own
    // contracts kept as the construction keeps them.
    if (!opened.refetch) return;
    // The connection comes in as an argument, so the closure captures nothing of this client and
    // stays valid when the client is moved.
    auto refetch = [again = std::move(opened.refetch)](const SharedFuturesConnection& connection,
                                                       const std::string& name) -> Task<Tables> {
        auto loaded = co_await again(*connection, name);
        if (!loaded) co_return std::unexpected(std::move(loaded.error()));
        // Both tables come from the same answer and are handed back together, so that a contract
        // found in one can be looked up in the other.
        co_return Tables{own_contracts(std::move(loaded->information.result), connection->market()),
                         std::move(loaded->unified)};
    };
    ask_again_with(std::move(refetch), std::string(row.log_target));
}

// Answered without a request: futures positions are treated as one-way, in line with the sides
// `to_unified_position` gives.
Task<bool> FuturesClient::get_hedge_mode() const { co_return false; }

// Built anew on each call from the lots table, taking the symbols whose lot is not marked as
// traded.
ContractSymbols FuturesClient::other_contracts() const {
    ContractSymbols others;
    for (const auto& [symbol, lot] : *lots_->table()) {
        if (!lot.traded) others.insert(symbol);
    }
    return others;
}

// Without a pair the whole unified table is returned. With one, the pair leads to the contract and
// the contract's own symbol to the unified entry; a miss at either step gives the same error, and
// a hit gives a map of that single entry.
Result<models::futures::SymbolInfoMap> FuturesClient::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                                       const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    const models::futures::SymbolInfoResult* contract = contract_of(symbol_info_, *symbol);
    const auto found = contract != nullptr ? unified_symbol_info_.find(contract->symbol) : unified_symbol_info_.end();
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + symbol->to_symbol()));
    }
    models::futures::SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> FuturesClient::place_order(
    zq_core::domain::OrderRequest request) const {
    return place_futures_order(*connection_, symbol_info_, std::move(request));
}

Task<zq_core::domain::UnifiedOrder<models::futures::CancelOrderResult>> FuturesClient::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    return cancel_futures_order(*connection_, symbol_info_, std::move(request));
}

// The lots go along as the shared pointer, and the page limit is the one taken from the settings
// at opening.
Task<zq_core::domain::ListedOrders<models::futures::GetOrderResult>> FuturesClient::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return get_open_futures_orders(*connection_, symbol_info_, lots_, std::move(symbol), std::move(extra_params),
                                   max_open_order_pages_);
}

Task<void> FuturesClient::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    co_return co_await cancel_all_futures_orders(*connection_, symbol_info_, symbol);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> FuturesClient::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    return get_futures_account_balance(*connection_, std::move(currencies));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesClient::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams>) const {
    // The market's support is tested before the pair, so a market without an order book reports
    // that even when the pair is missing too.
    if (!market().order_book) {
        co_return std::unexpected(
            GeneralError(platform::text::debug(market().exchange) + " does not support get_order_book_snapshot"));
    }
    if (!symbol) co_return std::unexpected(GeneralError("Currency pair is required"));
    co_return co_await get_futures_order_book(*connection_, symbol_info_, std::move(*symbol));
}

Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> FuturesClient::replace_order(
    ReplaceOrderRequest) const {
    // Fails on every futures market without sending anything; the request is not looked at.
    co_return std::unexpected(
        GeneralError(platform::text::debug(market().exchange) + " does not support replace_order"));
}

Task<std::vector<zq_core::domain::UnifiedPosition>> FuturesClient::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    // Fails whatever the pair, without a request. The exchange is named in its display form here,
    // but in its debug form in the two "does not support" errors above.
    co_return std::unexpected(
        GeneralError(platform::text::display(market().exchange) + " API does not support get open positions yet!"));
}

}  // namespace ri_vevizidav::kucoin
