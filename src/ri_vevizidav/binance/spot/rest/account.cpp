// The wallet balance and the order book, the same requests on both markets.

#include "platform/text/display.h"
#include "ri_vevizidav/binance/models/order_book.h"
#include "ri_vevizidav/binance/spot/models/balance.h"
#include "ri_vevizidav/binance/spot/rest/client.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::CurrencyPair;

template <class Market>
Task<std::vector<zq_core::domain::UnifiedBalance>> Client<Market>::get_account_balance(
    std::optional<std::vector<std::string>>, std::optional<ExtraParams>) const {
    QueryParams params;
    auto uri = url("/sapi/v1/capital/config/getall", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string description = "Get wallet balance";
    auto reply = co_await send(Method::Get, std::move(*uri), "get_account_balance", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto coins = read_body<models::BalanceResultResponse>(*reply, "order");
    if (!coins) co_return std::unexpected(std::move(coins.error()));
    co_return models::to_unified_balances(std::move(*coins), exchange());
}

template <class Market>
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client<Market>::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    if (!symbol) co_return std::unexpected(GeneralError("Symbol is required!"));
    std::string description = "Order book for '" + platform::text::display(*symbol) + "'";
    const std::string exchange_symbol = symbol->to_exchange_symbol(exchange());
    QueryParams params{{"symbol", exchange_symbol}, {"limit", "20"}};
    if (extra_params) {
        const auto limit = extra_params->find("limit");
        if (limit != extra_params->end()) params["limit"] = limit->second;
    }
    auto uri = url("/api/v3/depth", params, Signing::Public);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    auto reply = co_await send(Method::Get, std::move(*uri), "get_order_book_snapshot", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto book = read_body<binance::models::OrderBookSnapshot>(*reply, "order book");
    if (!book) co_return std::unexpected(std::move(book.error()));
    book->symbol = exchange_symbol;
    co_return binance::models::into_unified(*book, unified_symbol_info_, exchange());
}

template class Client<SpotMarket>;
template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest
