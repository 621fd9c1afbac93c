#pragma once

// The REST client of Binance's cross-margin market: the spot client (spot/rest/client.h) over the margin market's
// table (spot/rest/market.h). Its orders go to "/sapi/v1/margin/", carry "sideEffectType" "MARGIN_BUY" unless the
// caller's extra says otherwise, and name BinanceSpotMargin in its answers and refusals.

#include "ri_vevizidav/binance/spot/rest/client.h"

namespace ri_vevizidav::binance::spotmargin::rest {

using Client = spot::rest::MarginClient;
using spot::rest::ClientSettings;

}  // namespace ri_vevizidav::binance::spotmargin::rest
