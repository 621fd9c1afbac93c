#pragma once

// What a request for the market-data service's history that failed says, on every road that asks it (a backtest's
// span and pages, a live run's warm-up, the history asked again): the service's refusal as its own text, never the
// record it was read into.

#include <string>
#include <string_view>

#include "kestrelon/runtime/market_data.h"
#include "kestrelon/runtime/runtime_services.h"

namespace kestrelon::runtime {

// `the service refused it: "busy"` for the service's refusal; else the error's own text.
std::string history_failure(const MarketDataError& error);

// The failure of a warm-up's request (`what`: "the 3 latest candles of candles-1m-BTC/USDT-bybit_linear"): "Failed to
// retrieve historical data: the warm-up's request for <what> failed: <history_failure>".
RuntimeError warm_up_failed(std::string_view what, const MarketDataError& error);

}  // namespace kestrelon::runtime
