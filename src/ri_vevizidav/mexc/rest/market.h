#pragma once

// The MEXC markets as rows of data. MEXC takes Binance's request form, so a market is a row of Binance's market
// table (binance/rest/market.h) over MEXC's API type, which names its host, default client id ("mexc-spot") and
// cache key ("api.mexc.com_symbol_info"): its Exchange value, the log target of its client and raw answers, the
// address of its exchange information. Every raw answer is logged at DEBUG.

#include <string_view>

#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/mexc/endpoints.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::mexc {

// The limits of the REST client and a host replacing the environment's (zq_core/client/rest/
// market_client_settings.h); the factory and the tests set them.
using binance::ClientSettings;

using MarketRow = binance::BasicMarketRow<ApiType>;

inline constexpr MarketRow spot_market{ApiType::Spot,
                                       zq_core::domain::Exchange::MexcSpot,
                                       "ri_vevizidav::mexc::spot::rest::client",
                                       "/api/v3/exchangeInfo",
                                       {}};

}  // namespace ri_vevizidav::mexc
