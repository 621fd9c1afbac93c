#pragma once

// The spot depth snapshot ("/api/v3/depth"): the three-field depth record the venues of Binance's request form
// share (binance/models/depth_snapshot.h), with Binance's string-only levels; its unified form takes the pair
// asked for and the time of the conversion.

#include "ri_vevizidav/binance/models/depth_snapshot.h"

namespace ri_vevizidav::mexc::models {

using binance::models::Level;
using OrderBookSnapshot = binance::models::DepthSnapshot;
using binance::models::into_unified;

}  // namespace ri_vevizidav::mexc::models
