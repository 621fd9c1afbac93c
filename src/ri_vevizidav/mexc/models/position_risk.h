#pragma once

// One futures position of MEXC's linear and inverse markets: Binance's USD-M position record and its conversion
// (binance/models/position_risk.h), which MEXC's futures answer in the same form; the unified position is tagged
// with the market's Exchange value (`MexcLinear`, `MexcInverse`).

#include "ri_vevizidav/binance/models/position_risk.h"

namespace ri_vevizidav::mexc::models {

using binance::models::EventPositionSide;
using binance::models::into_unified;
using binance::models::open_positions;
using binance::models::PositionRisk;

}  // namespace ri_vevizidav::mexc::models
