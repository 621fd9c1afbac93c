#pragma once

// The REST client of OKX's spot-margin market: the spot client (spot/rest/client.h) with the spot-margin policy of
// okx/rest/market.h. It names OkxSpotMargin in its answers and refusals and logs under its own target.

#include "ri_vevizidav/okx/spot/rest/client.h"

namespace ri_vevizidav::okx::spotmargin::rest {

using Client = spot::rest::SpotMarketClient<spot_margin_market>;
using spot::rest::ClientSettings;

}  // namespace ri_vevizidav::okx::spotmargin::rest
