#pragma once

// The rows of a backtest in the order the replay delivers them. A row is delivered at the moment it became
// known: a candle at its close (its "start" plus its interval; a month candle at the start of the next calendar
// month), a data row at its "start". So a 5-minute candle of 00:05 reaches the strategy after the 1-minute
// candle of 00:09, never before it has closed.
//
// The trader is fed the candles in the same order, but its market only moves forward: a candle that starts
// before the last candle the trader got for its symbol (a coarser candle whose finer candles have all been
// replayed) reaches `on_candle_closed` without an `Update`. Its range was traded through by the finer candles
// already; fed again, it would fill resting orders on volume counted twice, at prices from before they were
// placed, stamped with a time the market has left.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/runtime/backtest_replay.h"
#include "kestrelon/runtime/market_data.h"

namespace kestrelon::runtime {

struct ReplayRows {
    std::vector<ReplayTopic> topics;
    std::vector<ReplayRow> rows;
};

// A row's "start" in milliseconds since the Unix epoch; "Start time not present in data." or "Received NaN
// time in data" when it has none or it does not read as an unsigned decimal integer.
std::expected<std::uint64_t, RuntimeError> start_of(const utils::DataRow& row);

// Every row of every topic (candle topics, then data topics, each in its configured order), ordered by the
// moment it is delivered; at equal moments candles before data rows, shorter intervals first, then the gathered
// order. The rows move out of `data_map` into the replay; a topic configured twice shares them. Fails when a
// row's "start" does not read (before anything is replayed) or a candle topic names no interval.
std::expected<ReplayRows, RuntimeError> replay_order(HistoricalData& data_map,
                                                     const records::BacktestStrategyParams& params);

// The rows of a data topic that start before `end_ms`. The service answers a data topic's history without a
// range, its latest rows: those from the backtest's end on lie in its future and are dropped (a WARN line says
// how many). Rows whose "start" does not read are kept, for the replay's order to refuse.
std::vector<utils::DataRow> data_rows_before(std::vector<utils::DataRow> rows, std::int64_t end_ms,
                                             const std::string& topic);

}  // namespace kestrelon::runtime
