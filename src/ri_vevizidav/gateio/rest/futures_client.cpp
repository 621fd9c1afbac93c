#include "ri_vevizidav/gateio/rest/futures_client.h"

namespace ri_vevizidav::gateio {

Task<FuturesClient> FuturesClient::open(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                        AccountSetup account, std::uint64_t user_id) {
    auto opened = co_await open_market(market, std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    FuturesClient client(market, std::move(*opened), user_id);
    co_return std::move(client);
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesClient::get_order_book_snapshot(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(" does not support get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::gateio
