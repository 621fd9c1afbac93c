/*
 * Puts one client interface over the KuCoin request functions, with the market row held by the
 * connection deciding what differs between markets. Most methods pass the connection, and for
 * placements the symbol list too, to the free function of the same name. Symbol lookups are
 * answered from the map held in memory, without a request. Operations that are not offered answer
 * with an error as the task's result, so callers handle them like any failed request.
 */
#include "ri_vevizidav/kucoin/rest/market_client.h"

#include "platform/text/debug.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::kucoin {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

// The two member pointers tell the shared base where a record keeps its symbol and where the list
// keeps its records.
MarketClient::MarketClient(OpenedMarket opened, std::size_t max_open_order_pages)
    : Base(std::move(opened), &models::SymbolInfoResult::symbol, &models::SymbolList::result),
      max_open_order_pages_(max_open_order_pages) {}

// The text is appended directly to the exchange's name, so it must begin with a space.
GeneralError MarketClient::not_offered(std::string_view what) const {
    return GeneralError(platform::text::debug(connection_.market().exchange) + std::string(what));
}

// Without a pair the whole map is copied out. With one, the lookup uses the exchange's own
// spelling, but the single entry returned is keyed by the dashed form, such as "BTC-USDT". A pair
// that is not listed is an error, not an empty map.
Result<models::SymbolInfoMap> MarketClient::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                                             const std::optional<ExtraParams>&) const {
    if (!symbol) return unified_symbol_info_;
    const auto found = unified_symbol_info_.find(symbol->to_exchange_symbol(connection_.market().exchange));
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + symbol->to_symbol()));
    }
    models::SymbolInfoMap one;
    one.emplace(symbol->to_symbol('-'), found->second);
    return one;
}

Task<UnifiedOrder<models::CreateOrderResult>> MarketClient::place_order(OrderRequest request) const {
    return kucoin::place_order(connection_, symbol_info_, std::move(request));
}

// A coroutine, so the refusal arrives when the task is awaited, and the client must stay alive
// until then. The row is checked before any order is handed on, so a market without batches sends
// none of them.
Task<BatchOutcomes> MarketClient::place_batch_order(std::vector<OrderRequest> requests) const {
    if (!connection_.market().batch_placement) {
        co_return std::unexpected(
            zq_core::client::rest::not_implemented(connection_.market().exchange, "place_batch_order"));
    }
    co_return co_await kucoin::place_batch_order(connection_, symbol_info_, std::move(requests));
}

Task<UnifiedOrder<models::CancelOrderResult>> MarketClient::cancel_order(CancelOrderRequest request) const {
    return kucoin::cancel_order(connection_, std::move(request));
}

// Awaiting here, instead of returning the inner task, keeps the pair alive in this frame until the
// cancellation ends. The extras are ignored.
Task<void> MarketClient::cancel_all_orders(CurrencyPair symbol, std::optional<ExtraParams>) const {
    co_return co_await kucoin::cancel_all_orders(connection_, symbol);
}

// The extras are passed on here, unlike in the balance and order book calls, together with the
// page limit fixed at construction.
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> MarketClient::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return kucoin::get_open_orders(connection_, std::move(symbol), std::move(extra_params), max_open_order_pages_);
}

Task<std::vector<zq_core::domain::UnifiedBalance>> MarketClient::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    return kucoin::get_account_balance(connection_, std::move(currencies));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> MarketClient::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams>) const {
    // The shared signature makes the pair optional, but a book belongs to one pair, so its absence
    // is refused before the value is dereferenced.
    if (!symbol) co_return std::unexpected(GeneralError("Currency pair is required"));
    co_return co_await kucoin::get_order_book_snapshot(connection_, std::move(*symbol));
}

Task<UnifiedOrder<models::CreateOrderResult>> MarketClient::replace_order(ReplaceOrderRequest) const {
    co_return std::unexpected(not_offered(" does not support replace_order"));
}

Task<std::vector<zq_core::domain::UnifiedPosition>> MarketClient::get_open_positions(std::optional<CurrencyPair>,
                                                                                     std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

}  // namespace ri_vevizidav::kucoin
