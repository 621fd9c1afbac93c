#pragma once

// A futures market's contracts (GET "/api/v1/contracts/active"), fetched every time a client is built: the client
// keeps the fetched contracts by their own symbol, and takes their unified form from the shared cache, under the
// market's own key, when it holds a list that reads and converts (zq_core/client/rest/instrument_cache.h), else
// converts the fetched list and stores it. A pair finds its contract by the contracts' currencies (XBT is BTC), a
// perpetual before a dated contract of the same pair.

#include <string>
#include <unordered_map>

#include "ri_vevizidav/kucoin/models/futures_contract.h"
#include "ri_vevizidav/kucoin/rest/connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"

namespace ri_vevizidav::kucoin {

using ContractTable = std::unordered_map<std::string, models::futures::SymbolInfoResult>;

// The active contracts ("Unable to parse symbol info result: ..." when they do not read).
Task<models::futures::SymbolInfoList> get_contracts(const FuturesConnection& connection);

using OpenedFuturesMarket = zq_core::client::rest::OpenedMarket<FuturesConnection, models::futures::SymbolInfoList>;

// The connection (open_connection), then the contracts.
Task<OpenedFuturesMarket> open_futures_market(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                              AccountSetup account);

// The contract of `pair` (BTC/USDT or XBT/USDT: XBTUSDTM; BTC/USDC: XBTUSDCM), the perpetual one when the pair has
// several; none when no contract trades the pair.
const models::futures::SymbolInfoResult* contract_of(const ContractTable& contracts,
                                                     const zq_core::domain::CurrencyPair& pair);

// The symbol of the pair's contract, or the core's exchange symbol of the pair when no contract trades it.
std::string contract_symbol(const ContractTable& contracts, const zq_core::domain::CurrencyPair& pair,
                            zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::kucoin
