/*
 * Fetches Gmex's market list and opens a market on top of it. Opening hands the connection, the
 * cache, the table conversion and a fetch function to the shared loader, which returns the opened
 * market or an error.
 */
#include "ri_vevizidav/gmex/rest/instruments.h"

#include "ri_vevizidav/gmex/models/symbol_info_conversion.h"

namespace ri_vevizidav::gmex {

Task<models::MarketList> get_symbol_info(const Connection& connection,
                                         std::optional<zq_core::domain::CurrencyPair> pair) {
    QueryParams params;
    if (pair) params["symbol"] = pair->to_symbol();
    std::string description = "Get symbol info";
    // `params` lives in the coroutine frame, so the pointer stays valid across the wait; without a
    // pair no query is passed.
    auto reply = co_await connection.get("/api/open/exchange/getMarketList", pair ? &params : nullptr,
                                         "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::SymbolInfoResponse>(*reply, "symbol info");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    // front() on an empty vector is undefined, so an answer without coin entries has to leave
    // here.
    if (answer->data.empty()) co_return models::MarketList{};
    co_return std::move(answer->data.front().market_info_list);
}

Task<OpenedMarket> open_market(const Market& market, std::string api_key, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, zq_core::domain::SharedCache cache,
                               ClientSettings settings) {
    auto opened =
        open_connection(market, std::move(api_key), environment, std::move(client_id), cache, std::move(settings));
    // Not a coroutine itself: it returns get_symbol_info's awaitable, which owns its `pair`
    // parameter, so the local `all` may end before the request runs.
    const auto fetch = [](const Connection& connection) {
        std::optional<zq_core::domain::CurrencyPair> all;
        return get_symbol_info(connection, std::move(all));
    };
    co_return co_await zq_core::client::rest::load_cached_market<models::MarketList>(
        std::move(opened), std::move(cache), &models::unified_symbol_table, fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::Fails);
}

}  // namespace ri_vevizidav::gmex
