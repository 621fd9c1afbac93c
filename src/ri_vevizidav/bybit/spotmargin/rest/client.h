#pragma once

// The REST client of Bybit's v5 spot margin: the spot client (spot/rest/client.h) on the margin entry of the
// market table. It sends "isLeverage" 1 with every order and names BybitSpotMargin in its answers and refusals.

#include "ri_vevizidav/bybit/spot/rest/client.h"

namespace ri_vevizidav::bybit::spotmargin::rest {

using Client = spot::rest::SpotMarketClient<bybit::rest::spot_margin_market>;

}  // namespace ri_vevizidav::bybit::spotmargin::rest
