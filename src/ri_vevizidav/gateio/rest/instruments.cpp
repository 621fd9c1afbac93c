/*
 * Asks Gate.io for a futures market's contracts, converts them to the unified table and gives the
 * opened market both. open_market opens the connection, then lends load_market a loader that is
 * called with that connection and a cache key. The loader runs get_symbol_info first, and a failed
 * request or an unreadable answer ends it before anything is converted or stored.
 */
#include "ri_vevizidav/gateio/rest/instruments.h"

#include "ri_vevizidav/gateio/models/contract_conversion.h"
#include "ri_vevizidav/gateio/rest/operations.h"

namespace ri_vevizidav::gateio {

using zq_core::client::rest::LoadedInstruments;

Task<models::SymbolInfoList> get_symbol_info(const Connection& connection, const FuturesMarket& market) {
    auto reply =
        co_await connection.get(futures_path(market, "/contracts"), nullptr, "get_symbol_info", "Get Exchange Info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<models::SymbolInfoList>(*reply);
}

namespace {

Task<LoadedInstruments<models::SymbolInfoList>> load_contracts(const Connection& connection,
                                                               const FuturesMarket& market,
                                                               zq_core::domain::Cache& cache, const std::string& key) {
    auto fetched = co_await get_symbol_info(connection, market);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    const auto exchange = market.exchange;
    const auto unit = market.unit;
    // Copies of the two fields are captured, so the converter holds no reference to the market's
    // row.
    const auto convert = [exchange, unit](const models::SymbolInfoList& list) {
        return models::to_unified_symbol_table(list, exchange, unit);
    };
    co_return zq_core::client::rest::converted_and_stored(cache, key, std::move(*fetched), convert);
}

}  // namespace

Task<OpenedMarket> open_market(const FuturesMarket& market, zq_core::domain::SharedCache cache, AccountSetup account) {
    auto opened = open_connection(zq_core::client::rest::market_endpoint(market), cache, std::move(account));
    // Fetched anew on every construction, and so asked again for a contract listed since (the market's row and the
    // cache are kept for it).
    const auto load = [&market, cache](const Connection& connection, const std::string& key) {
        return load_contracts(connection, market, *cache, key);
    };
    // One loader fills both parameters. Awaiting here keeps `load`, and with it the cache it
    // captured, alive in this frame while load_contracts works through references.
    co_return co_await zq_core::client::rest::load_market<models::SymbolInfoList>(std::move(opened), load, load);
}

}  // namespace ri_vevizidav::gateio
