#pragma once

// A futures market's contracts (GET "/api/v1/contracts/active", which lists the USDT-, USDC- and coin-margined ones
// alike), fetched every time a client is built: the client keeps the market's own contracts by their own symbol,
// and what its open orders need of every contract of the list (`ContractLots`: whether the market trades it, the
// quantity of a lot), asked again when an order names a contract the list lacks (the kit's RefetchedInstruments).
// The unified form of the market's contracts comes from the shared cache, under the market's own key, when it holds
// a list that reads and converts (zq_core/client/rest/instrument_cache.h), else the fetched list is converted and
// stored. A pair finds its contract among the market's own by the contracts' currencies (XBT is BTC), a perpetual
// before a dated contract of the same pair.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ri_vevizidav/kucoin/models/futures_contract.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"

namespace ri_vevizidav::kucoin {

using ContractTable = std::unordered_map<std::string, models::futures::SymbolInfoResult>;
using ContractSymbols = std::unordered_set<std::string>;

// Whether the market trades the contract: coin-margined ("isInverse", settled in its base currency) on the inverse
// market, margined in its quote currency otherwise.
bool trades(const FuturesMarket& market, const models::futures::SymbolInfoResult& contract);

// The market's own contracts of a list, by symbol.
ContractTable own_contracts(std::vector<models::futures::SymbolInfoResult> list, const FuturesMarket& market);

// What an order on a contract of the list is to a market: none of its own (the other margin's), or the quantity one
// of its lots stands for in the unit the market's orders take (|multiplier| coins, or one lot).
struct ContractLot {
    bool traded = false;
    double per_lot = 1.0;
};

// Every contract of the list by symbol, asked again (at most once a minute) for a symbol it lacks.
using ContractLots = zq_core::client::rest::RefetchedInstruments<ContractLot>;

ContractLots::Table contract_lots(const std::vector<models::futures::SymbolInfoResult>& list,
                                  const FuturesMarket& market);

// The active contracts ("Unable to parse symbol info result: ..." when they do not read).
Task<models::futures::SymbolInfoList> get_contracts(const FuturesConnection& connection);
// The same, as lots of the connection's market.
Task<ContractLots::Table> get_contract_lots(const FuturesConnection& connection);

using OpenedFuturesMarket = zq_core::client::rest::OpenedMarket<FuturesConnection, models::futures::SymbolInfoList>;

// The connection (open_connection), then the contracts.
Task<OpenedFuturesMarket> open_futures_market(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                              AccountSetup account);

// The market's contract of `pair` (BTC/USDT or XBT/USDT: XBTUSDTM; BTC/USDC: XBTUSDCM) among `contracts`, the
// perpetual one when the pair has several; none when the market trades no contract of the pair.
const models::futures::SymbolInfoResult* contract_of(const ContractTable& contracts,
                                                     const zq_core::domain::CurrencyPair& pair);

// The market's contracts that no pair names: those beside a contract their pair prefers (a dated contract beside
// its pair's perpetual, a later one beside a nearer one), which orders never reach. Their positions would stand
// under the pair of the contract the pair names.
ContractSymbols unnamed_contracts(const ContractTable& contracts);

// The symbol of the pair's contract, or "<Exchange> trades no contract of BTC/USD", sent nowhere.
Result<std::string> contract_symbol(const ContractTable& contracts, const zq_core::domain::CurrencyPair& pair,
                                    zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::kucoin
