#include "ri_vevizidav/kucoin/rest/futures_instruments.h"

#include "ri_vevizidav/kucoin/models/futures_conversion.h"
#include "zq_core/client/rest/instrument_cache.h"

namespace ri_vevizidav::kucoin {

namespace futures = models::futures;
using zq_core::client::rest::LoadedInstruments;

Task<futures::SymbolInfoList> get_contracts(const FuturesConnection& connection) {
    std::string description = "Get Symbol Info";
    auto reply =
        co_await connection.get("/api/v1/contracts/active", nullptr, "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<futures::SymbolInfoList>(*reply, "symbol info result");
}

namespace {

Task<LoadedInstruments<futures::SymbolInfoList>> load_contracts(const FuturesConnection& connection,
                                                                zq_core::domain::Cache& cache, const std::string& key) {
    auto fetched = co_await get_contracts(connection);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    const FuturesMarket& market = connection.market();
    const futures::ContractUnits units{market.exchange, market.coin_quantity, market.btc_base};
    const auto convert = [units](const futures::SymbolInfoList& list) {
        return futures::to_unified_symbol_info(list.result, units);
    };
    const auto fresh = [&fetched]() -> Task<futures::SymbolInfoList> { co_return *fetched; };
    auto loaded = co_await zq_core::client::rest::load_instruments<futures::SymbolInfoList>(
        cache, key, convert, fresh, market.log_target, zq_core::client::rest::UnconvertibleCache::FetchedAgain);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));
    co_return LoadedInstruments<futures::SymbolInfoList>{std::move(*fetched), std::move(loaded->unified)};
}

}  // namespace

Task<OpenedFuturesMarket> open_futures_market(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                              AccountSetup account) {
    auto opened = open_connection(market, cache, std::move(account));
    const auto load = [&cache](const FuturesConnection& connection, const std::string& key) {
        return load_contracts(connection, *cache, key);
    };
    co_return co_await zq_core::client::rest::load_market<futures::SymbolInfoList>(std::move(opened), load);
}

const futures::SymbolInfoResult* contract_of(const ContractTable& contracts,
                                             const zq_core::domain::CurrencyPair& pair) {
    const std::string base = futures::unified_currency(pair.base);
    const futures::SymbolInfoResult* found = nullptr;
    for (const auto& [symbol, contract] : contracts) {
        if (futures::unified_currency(contract.base_currency) != base || contract.quote_currency != pair.quote) {
            continue;
        }
        // A perpetual has no expiry; among dated contracts the nearest, then the first symbol, so the choice never
        // depends on the table's order.
        const auto rank = [](const futures::SymbolInfoResult& c) {
            return std::pair(c.expire_date.has_value(), c.expire_date.value_or(0));
        };
        if (found == nullptr || rank(contract) < rank(*found) ||
            (rank(contract) == rank(*found) && contract.symbol < found->symbol)) {
            found = &contract;
        }
    }
    return found;
}

std::string contract_symbol(const ContractTable& contracts, const zq_core::domain::CurrencyPair& pair,
                            zq_core::domain::Exchange exchange) {
    const futures::SymbolInfoResult* contract = contract_of(contracts, pair);
    return contract != nullptr ? contract->symbol : pair.to_exchange_symbol(exchange);
}

}  // namespace ri_vevizidav::kucoin
