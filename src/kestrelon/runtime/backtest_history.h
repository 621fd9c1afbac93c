#pragma once

// What a backtest downloads before its replay: each candle topic's span, asked for whole (every candle that closes in
// it, counted on the series' grid; calendar months for a month topic; a tick topic page after page until its ticks
// reach back to the start), and each data topic's history, split at the span. Every answer is checked as it is read
// (history_checks.h); what was left out, and a span shorter than the service was asked for, is said at WARN.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kestrelon/records/strategy_params.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/statistics/performance.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::runtime {

// What a backtest replays: each topic's rows of its span, and the data topics' rows from before it, their warm-up;
// and, for its records, what it has of each candle topic.
struct BacktestData {
    HistoricalData span;
    HistoricalData warm_up;
    statistics::CandleCoverage candles;
};

Awaitable<std::expected<BacktestData, RuntimeError>> fetch_backtest_data(const DataLoopContext& context,
                                                                         const records::BacktestStrategyParams& params);

// How many candles of `interval` a span from `start_ms` to `end_ms` asks for: its length over the interval, rounded up
// (those that close after the start and by the end; the one the start falls in included), a month topic's counted
// in calendar months. Not for ticks, which are asked for page by page.
std::uint64_t span_count(zq_core::domain::Interval interval, std::int64_t start_ms, std::int64_t end_ms);

// How many ticks the next page asks for, `have` of them covering [`oldest_ms`, `end_ms`] so far and the span starting
// at `start_ms`: as many again as the density so far puts before `oldest_ms`, and two more (the one the page shares
// with the last, and one from before the start), no fewer than `asked` before (a service that answers fewer than it
// is asked for is asked on), no more than a million.
std::uint64_t next_tick_page(std::uint64_t have, std::uint64_t asked, std::int64_t start_ms, std::int64_t oldest_ms,
                             std::int64_t end_ms);

}  // namespace kestrelon::runtime
