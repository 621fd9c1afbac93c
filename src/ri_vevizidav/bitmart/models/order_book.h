#pragma once

// The depth snapshot of every Bitmart market ("/api/v3/depth" on spot, "/fapi/v1/depth" on the futures): the
// three-field depth record of the venues of Binance's request form (binance/models/depth_snapshot.h: last update
// id, bids and asks of string-only [price, quantity] levels); its unified form takes the pair asked for, the
// market's Exchange value and the time of the conversion, its levels marked as the core's record builds them.

#include "ri_vevizidav/binance/models/depth_snapshot.h"

namespace ri_vevizidav::bitmart::models {

using binance::models::Level;
using OrderBookSnapshot = binance::models::DepthSnapshot;
using binance::models::into_unified;

}  // namespace ri_vevizidav::bitmart::models
