// The wallet balance and the order book, the same requests on both markets.

#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/binance/spot/models/balance.h"
#include "ri_vevizidav/binance/spot/rest/client.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::CurrencyPair;

template <class Market>
Task<std::vector<zq_core::domain::UnifiedBalance>> Client<Market>::get_account_balance(
    std::optional<std::vector<std::string>>, std::optional<ExtraParams>) const {
    QueryParams params;
    std::string description = "Get wallet balance";
    auto reply = co_await connection_.request(HttpMethod::Get, "/sapi/v1/capital/config/getall", std::move(params),
                                              Signing::Signed, "get_account_balance", std::move(description));
    // A failed request leaves no reply to read, so its error is passed on unchanged before the
    // dereference below.
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Reading is a second, separate way to fail: the request went through but the body does not
    // fit the coin list. The subject "order" is what names the answer in that error's text.
    auto coins = read_body<models::BalanceResultResponse>(*reply, "order", reason_cut);
    if (!coins) co_return std::unexpected(std::move(coins.error()));
    co_return models::to_unified_balances(std::move(*coins), exchange());
}

template <class Market>
Task<zq_core::domain::UnifiedOrderBookSnapshot> Client<Market>::get_order_book_snapshot(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // This is no coroutine itself: the callee's awaitable is returned as it comes. The pair and
    // the extras are moved into the call, while the symbol table stays with the client.
    return binance::get_order_book_snapshot(connection_, "/api/v3/depth", exchange(), unified_symbol_info_,
                                            std::move(symbol), std::move(extra_params));
}

template class Client<SpotMarket>;
template class Client<MarginMarket>;

}  // namespace ri_vevizidav::binance::spot::rest
