#pragma once

// The Bitmart markets as rows of data. The system speaks Binance's request form to Bitmart, so a market is a row of
// Binance's market table (binance/rest/market.h) over Bitmart's API type, which names its host, default client id
// ("bitmart-spot") and cache key ("api-cloud.bitmart.com_spot_symbol_info"): its Exchange value, the log target of
// its client and raw answers, the address of its symbol information (Bitmart's own), every raw answer at DEBUG,
// and reading errors shown in their debug form ("Unable to parse order: Error(\"...\", line: 1, column: 2)").

#include <string_view>

#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/bitmart/endpoints.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::bitmart {

// The limits of the REST client and a host replacing the environment's (zq_core/client/rest/
// market_client_settings.h); the factory and the tests set them.
using binance::ClientSettings;

using MarketRow = binance::BasicMarketRow<ApiType>;

inline constexpr MarketRow spot_market{ApiType::Spot,
                                       zq_core::domain::Exchange::BitmartSpot,
                                       "ri_vevizidav::bitmart::spot::rest::client",
                                       "/spot/v1/symbols/details",
                                       {},
                                       zq_core::client::rest::ReasonCut::WholeDebug};

}  // namespace ri_vevizidav::bitmart
