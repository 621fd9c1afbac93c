#pragma once

// What a live run's warm-up adds to the candles' history (runtime_prepare.cpp): its data topics' history, and each
// symbol's price from the history's last candle, so that the run starts where a backtest of the same rows would.

#include <cstdint>
#include <string>
#include <vector>

#include "kestrelon/runtime/market_data.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/utils/ring_buffer.h"

namespace kestrelon::runtime {

// The latest `count` rows of each data topic's history fill its window, checked as a backtest's data history is
// (history_checks.h), judged by the run's present: a row twice once, those of one start that differ each in the order
// they came, a row ahead of the present left out at WARN; what else was left out is said at INFO, a history shorter
// than `count` at WARN. A history that cannot be read fails the run, as the candles' does.
Awaitable<RuntimeResult<void>> warm_up_data_topics(MarketDataSource& market_data, utils::RingBuffers& buffers,
                                                   const std::vector<std::string>& topics, std::uint64_t count,
                                                   std::string api_key, std::string api_secret, PresentClock present);

// Each candle topic's last warm-up candle goes to the strategy as the stream's candles do, latest close last (at one
// close the shorter interval first, as a backtest orders them): until the stream brings a candle of its symbol, the
// warm-up's last close is the symbol's price. A failed `Update` fails the run.
Awaitable<RuntimeResult<void>> price_from_warm_up(const SendStrategyRequest& send, const utils::RingBuffers& buffers,
                                                  const std::vector<std::string>& candle_topics);

}  // namespace kestrelon::runtime
