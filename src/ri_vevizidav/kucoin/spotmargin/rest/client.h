#pragma once

// The REST client of KuCoin's spot-margin market: the spot client (spot/rest/client.h) over the spot-margin row of
// kucoin/rest/market.h. Every order borrows what it lacks ("autoBorrow" "true", on "/api/v1/margin/order"); it lists
// its own margin orders and its margin account, refuses batches, names KucoinSpotMargin in its answers and
// refusals, and logs under its own target.

#include "ri_vevizidav/kucoin/spot/rest/client.h"

namespace ri_vevizidav::kucoin::spotmargin::rest {

using Client = spot::rest::SpotMarketClient<spot_margin_market>;
using spot::rest::ClientSettings;

}  // namespace ri_vevizidav::kucoin::spotmargin::rest
