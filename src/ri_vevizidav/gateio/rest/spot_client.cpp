/*
 * Opens a spot market and passes the client's calls on to the free spot operations, each given a
 * view of the client. A client exists only after open has succeeded, so the methods need no check
 * that it is ready. What is decided here is small: an order book needs a pair, and positions are
 * refused.
 */
#include "ri_vevizidav/gateio/rest/spot_client.h"

#include "ri_vevizidav/gateio/rest/market_client.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio {

// Keeps a pointer to the market row, not a copy, so the row must outlive the client.
SpotClient::SpotClient(const SpotMarket& market, OpenedSpotMarket opened)
    : Base(std::move(opened), &models::spot::SymbolInfoResult::id), market_(&market) {}

Task<SpotClient> SpotClient::open(const SpotMarket& market, zq_core::domain::SharedCache cache, AccountSetup account) {
    auto opened = co_await open_spot_market(market, std::move(cache), std::move(account));
    // A failed opening is returned before any client is built.
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    SpotClient client(market, std::move(*opened));
    co_return std::move(client);
}

Result<SpotClient::SymbolInfoMap> SpotClient::find_symbol_info(
    const std::optional<zq_core::domain::CurrencyPair>& symbol, const std::optional<ExtraParams>&) const {
    // Answered directly from the table the client holds, not through a task; the extra parameters
    // are ignored.
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, symbol, market_->exchange);
}

Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> SpotClient::place_order(
    zq_core::domain::OrderRequest request) const {
    // Not a coroutine itself: it hands back the operation's own task.
    return place_spot_order(view(), std::move(request));
}

Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> SpotClient::replace_order(
    zq_core::domain::ReplaceOrderRequest request) const {
    return replace_spot_order(view(), std::move(request));
}

Task<zq_core::domain::UnifiedOrder<models::spot::CancelOrderResult>> SpotClient::cancel_order(
    zq_core::domain::CancelOrderRequest request) const {
    return cancel_spot_order(view(), std::move(request));
}

Task<zq_core::domain::ListedOrders<models::spot::GetOrderResult>> SpotClient::get_open_orders(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    return get_open_spot_orders(view(), std::move(symbol), std::move(extra_params));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> SpotClient::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams>) const {
    // Must come before the dereference below, which is undefined for an empty optional.
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    // The view and the pair are locals of this coroutine, so both live until the awaited call has
    // finished.
    const SpotView spot = view();
    zq_core::domain::CurrencyPair pair = std::move(*symbol);
    co_return co_await get_spot_order_book(spot, std::move(pair));
}

Task<std::vector<zq_core::domain::UnifiedPosition>> SpotClient::get_open_positions(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    // Fails whatever the arguments, so a caller cannot mistake the answer for an empty list of
    // positions.
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

}  // namespace ri_vevizidav::gateio
