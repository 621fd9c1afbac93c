/*
 * Fetches Gate.io's currency pairs and turns them into the two tables a spot client keeps.
 * open_spot_market opens the connection and hands load_market a loader; the loader runs
 * load_pairs, which fetches the list, converts it under the market's Exchange value and stores it
 * in the shared cache under the key it is given. A failed fetch ends the loading before the cache
 * is touched.
 */
#include "ri_vevizidav/gateio/rest/spot_instruments.h"

#include "ri_vevizidav/gateio/models/spot_conversion.h"
#include "ri_vevizidav/gateio/rest/operations.h"

namespace ri_vevizidav::gateio {

using zq_core::client::rest::LoadedInstruments;

Task<models::spot::SymbolInfoList> get_currency_pairs(const Connection& connection) {
    auto reply =
        co_await connection.get("/api/v4/spot/currency_pairs", nullptr, "get_symbol_info", "Get Exchange Info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<models::spot::SymbolInfoList>(*reply, "symbol_info");
}

namespace {

Task<LoadedInstruments<models::spot::SymbolInfoList>> load_pairs(const Connection& connection, const SpotMarket& market,
                                                                 zq_core::domain::Cache& cache,
                                                                 const std::string& key) {
    auto fetched = co_await get_currency_pairs(connection);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    // Copied out of the row, so the converter holds a value and no reference to `market`.
    const auto exchange = market.exchange;
    const auto convert =
        [exchange](const models::spot::SymbolInfoList& list) -> Result<zq_core::client::rest::UnifiedSymbolTable> {
        return models::spot::to_unified_symbol_table(list, exchange);
    };
    co_return zq_core::client::rest::converted_and_stored(cache, key, std::move(*fetched), convert);
}

}  // namespace

Task<OpenedSpotMarket> open_spot_market(const SpotMarket& market, zq_core::domain::SharedCache cache,
                                        AccountSetup account) {
    // `cache` is passed by copy, not moved, because the loader below captures it too.
    auto opened = open_connection(zq_core::client::rest::market_endpoint(market), cache, std::move(account));
    // Fetched anew on every construction, and so asked again for a pair listed since (the market's row and the cache
    // are kept for it).
    const auto load = [&market, cache](const Connection& connection, const std::string& key) {
        return load_pairs(connection, market, *cache, key);
    };
    // Both loader arguments are the same function, so whichever one load_market runs, the pairs
    // come from Gate.io. Awaiting here keeps this coroutine's frame, with `load` in it, alive
    // until loading ends.
    co_return co_await zq_core::client::rest::load_market<models::spot::SymbolInfoList>(std::move(opened), load, load);
}

}  // namespace ri_vevizidav::gateio
