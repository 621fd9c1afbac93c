#pragma once

// One futures position of Bitmart's linear and inverse markets ("/fapi/v2/positionRisk"): Binance's USD-M position
// record and its conversion (binance/models/position_risk.h), the answer of the system's request form on Bitmart
// too; the unified position is tagged with the market's Exchange value (`BitmartLinear`, `BitmartInverse`).

#include "ri_vevizidav/binance/models/position_risk.h"

namespace ri_vevizidav::bitmart::models {

using binance::models::EventPositionSide;
using binance::models::into_unified;
using binance::models::open_positions;
using binance::models::PositionRisk;

}  // namespace ri_vevizidav::bitmart::models
