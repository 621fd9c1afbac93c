/*
 * Fetches a market's symbol list and opens the market by handing a connection, a converter and a
 * fetcher to the shared cache loader, which decides whether the fetcher is needed.
 */
#include "ri_vevizidav/kucoin/rest/instruments.h"

#include "zq_core/client/rest/instrument_cache.h"

namespace ri_vevizidav::kucoin {

Task<models::SymbolList> get_symbol_info(const Connection& connection) {
    std::string description = "Get Symbol Info";
    auto reply = co_await connection.get("/api/v2/symbols", nullptr, "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<models::SymbolList>(*reply, "symbol info result");
}

Task<OpenedMarket> open_market(const Market& market, zq_core::domain::SharedCache cache, AccountSetup account) {
    // The cache handle is copied here because it is still needed below, where it is finally moved
    // into the loader.
    auto opened = open_connection(market, cache, std::move(account));
    // Captures the exchange by value, so the unified rules are built for this market's own
    // exchange.
    const auto convert = [exchange = market.exchange](const models::SymbolList& list) -> Result<models::SymbolInfoMap> {
        return models::to_unified_symbol_info(list.result, exchange);
    };
    const auto fetch = [](const Connection& connection) { return get_symbol_info(connection); };
    co_return co_await zq_core::client::rest::load_cached_market<models::SymbolList>(
        std::move(opened), std::move(cache), convert, fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::FetchedAgain);
}

}  // namespace ri_vevizidav::kucoin
