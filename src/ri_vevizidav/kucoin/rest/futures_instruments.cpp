/*
 * Fetches KuCoin's active contract list and answers from it which contract a currency pair means.
 * One list feeds two tables: the market's own contracts by symbol, and the lots of every contract,
 * so that an order of the other margin is still recognised. Opening a market hands the kit's
 * load_market two steps, one that fetches and consults the cache and one that fetches and stores
 * anew. The pair lookups only read the table they are given; contract_of makes the choice and the
 * others build on it, so they cannot disagree.
 */
#include "ri_vevizidav/kucoin/rest/futures_instruments.h"

#include <cmath>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/kucoin/models/futures_conversion.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::kucoin {

namespace futures = models::futures;
using zq_core::client::rest::LoadedInstruments;

// Both tests must hold, so a contract that settles in a third currency belongs to neither market.
// With base XBT, quote USDT, settlement USDT and the inverse flag unset, the linear market accepts
// it and the inverse one rejects it. Currencies are compared in KuCoin's own spelling here,
// without turning XBT into BTC.
bool trades(const FuturesMarket& market, const futures::SymbolInfoResult& contract) {
    const std::string& margin = market.inverse_contracts ? contract.base_currency : contract.quote_currency;
    return contract.is_inverse == market.inverse_contracts && contract.settle_currency == margin;
}

ContractTable own_contracts(std::vector<futures::SymbolInfoResult> list, const FuturesMarket& market) {
    ContractTable own;
    for (auto& contract : list) {
        if (!trades(market, contract)) continue;
        // The key needs its own string, because the contract is moved into the table with its
        // symbol. If a symbol appears twice in the list, the later contract wins.
        std::string symbol = contract.symbol;
        own.insert_or_assign(std::move(symbol), std::move(contract));
    }
    return own;
}

ContractLots::Table contract_lots(const std::vector<futures::SymbolInfoResult>& list, const FuturesMarket& market) {
    ContractLots::Table lots;
    for (const auto& contract : list) {
        const bool traded = trades(market, contract);
        // The sign of the multiplier is dropped: -0.001 and 0.001 both give 0.001 coins a lot, so
        // 5 lots are 0.005 coins.
        const double per_lot = market.coin_quantity ? std::fabs(contract.multiplier) : 1.0;
        lots.insert_or_assign(contract.symbol, ContractLot{traded, per_lot});
    }
    return lots;
}

Task<futures::SymbolInfoList> get_contracts(const FuturesConnection& connection) {
    std::string description = "Get Symbol Info";
    auto reply =
        co_await connection.get("/api/v1/contracts/active", nullptr, "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<futures::SymbolInfoList>(*reply, "symbol info result");
}

// A failed fetch comes back as an error and not as an empty table, which would read as a list
// without contracts.
Task<ContractLots::Table> get_contract_lots(const FuturesConnection& connection) {
    auto list = co_await get_contracts(connection);
    if (!list) co_return std::unexpected(std::move(list.error()));
    co_return contract_lots(list->result, connection.market());
}

namespace {

// The unified rules of the market's own contracts of a list.
auto own_contracts(const FuturesMarket& market) {
    const futures::ContractUnits units{market.exchange, market.coin_quantity};
    // The converter copies the units but refers to the market's row, which must outlive it.
    return [units, &market](const futures::SymbolInfoList& list) {
        std::vector<futures::SymbolInfoResult> own;
        for (const auto& contract : list.result) {
            if (trades(market, contract)) own.push_back(contract);
        }
        return futures::to_unified_symbol_info(own, units);
    };
}

// The contract list asked again for a contract listed since the client was built: fetched, converted and stored
// anew.
Task<LoadedInstruments<futures::SymbolInfoList>> refetch_contracts(const FuturesConnection& connection,
                                                                   zq_core::domain::SharedCache cache,
                                                                   std::string key) {
    // The cache handle and the key are parameters by value, so they live through this wait; the
    // connection is a reference the caller must keep alive.
    auto fetched = co_await get_contracts(connection);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    co_return zq_core::client::rest::converted_and_stored(*cache, key, std::move(*fetched),
                                                          own_contracts(connection.market()));
}

// The fetch comes before the cache is consulted, so a cached unified form saves the conversion and
// not the request. The two halves of the result can therefore differ in age.
Task<LoadedInstruments<futures::SymbolInfoList>> load_contracts(const FuturesConnection& connection,
                                                                zq_core::domain::Cache& cache, const std::string& key) {
    auto fetched = co_await get_contracts(connection);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    const FuturesMarket& market = connection.market();
    const auto convert = own_contracts(market);
    // Serves the list already fetched instead of asking KuCoin twice. It copies, because the
    // original is moved into the result below.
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
    // Holds its own copy of the shared cache, unlike the step above, since it can be called after
    // this coroutine has ended.
    const auto refetch = [cache](const FuturesConnection& connection, const std::string& key) {
        return refetch_contracts(connection, cache, key);
    };
    co_return co_await zq_core::client::rest::load_market<futures::SymbolInfoList>(std::move(opened), load, refetch);
}

// The result points into `contracts` and is valid only as long as that table keeps the entry. The
// base is unified on both sides, while the quote must match exactly.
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
            // False sorts before true: a perpetual ranks (false, 0), ahead of dated contracts at
            // (true, 1000) and (true, 2000).
            return std::pair(c.expire_date.has_value(), c.expire_date.value_or(0));
        };
        if (found == nullptr || rank(contract) < rank(*found) ||
            (rank(contract) == rank(*found) && contract.symbol < found->symbol)) {
            found = &contract;
        }
    }
    return found;
}

ContractSymbols unnamed_contracts(const ContractTable& contracts) {
    ContractSymbols unnamed;
    for (const auto& [symbol, contract] : contracts) {
        const zq_core::domain::CurrencyPair pair{futures::unified_currency(contract.base_currency),
                                                 contract.quote_currency};
        // Compares addresses, so the lookup must run on this same table and not on a copy. With a
        // perpetual and two dated contracts of one pair, it returns the perpetual all three times,
        // and both dated symbols are collected.
        if (contract_of(contracts, pair) != &contract) unnamed.insert(symbol);
    }
    return unnamed;
}

Result<std::string> contract_symbol(const ContractTable& contracts, const zq_core::domain::CurrencyPair& pair,
                                    zq_core::domain::Exchange exchange) {
    const futures::SymbolInfoResult* contract = contract_of(contracts, pair);
    if (contract == nullptr) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            platform::text::debug(exchange) + " trades no contract of " + platform::text::display(pair)));
    }
    return contract->symbol;
}

}  // namespace ri_vevizidav::kucoin
