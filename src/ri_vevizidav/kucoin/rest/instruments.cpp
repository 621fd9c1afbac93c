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
    auto opened = open_connection(market, cache, std::move(account));
    const auto load = [&market, &cache](const Connection& connection, const std::string& key) {
        const auto convert = [exchange =
                                  market.exchange](const models::SymbolList& list) -> Result<models::SymbolInfoMap> {
            return models::to_unified_symbol_info(list.result, exchange);
        };
        const auto fetch = [&connection] { return get_symbol_info(connection); };
        return zq_core::client::rest::load_instruments<models::SymbolList>(
            *cache, key, convert, fetch, market.log_target, zq_core::client::rest::UnconvertibleCache::FetchedAgain);
    };
    co_return co_await zq_core::client::rest::load_market<models::SymbolList>(std::move(opened), load);
}

}  // namespace ri_vevizidav::kucoin
