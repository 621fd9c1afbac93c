#pragma once

// The run parameters under their former names. They are records (kestrelon/records/strategy_params.h); only
// kestrelon/trader/exchange_trader.h still includes this header, and it goes once that one includes the records.

#include "kestrelon/records/strategy_params.h"

namespace kestrelon::strategy {

using records::BacktestStrategyParams;
using records::kLongestActiveOrderInterval;
using records::LiveStrategyParams;

}  // namespace kestrelon::strategy
