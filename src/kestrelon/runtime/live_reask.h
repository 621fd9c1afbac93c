#pragma once

// The history asked again while a live run's stream goes on: for the candles a topic's stream missed (a stretch found
// at the row that says it closed), and for the data topics' rows published while the warm-up was read and after each
// time the stream was subscribed again. Each ask has a
// limit of its own, well under the minute a silent service takes to be given up by the history's own stall limit, and
// its rows pass the one set of row checks (history_checks.h), judged by the run's present. The run's loop starts
// each ask as a task of its own and goes on with the other topics; what the ask ends with comes back as an answer.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/live_rows.h"
#include "kestrelon/runtime/market_data.h"
#include "platform/async/time.h"

namespace kestrelon::runtime {

// What an ask needs of the run.
struct ReaskSource {
    std::shared_ptr<MarketDataSource> market_data;
    std::string api_key;
    std::string api_secret;
    PriceTicks price_ticks;
    platform::async::Duration limit;
    PresentClock present;  // what its rows are judged by
};

// How an ask ended: the rows of each topic asked, checked; or why it gave up (`failure`: "it did not answer within
// 15s", the service's refusal, a row that is no row of its topic).
struct HistoryAnswer {
    bool data = false;  // the data topics' ask, else a candle topic's
    std::map<std::string, CheckedHistory, std::less<>> rows;
    std::optional<std::string> failure;
    // A candle topic's ask: the topic, the stretch it asked for and what that stretch was owed to when found.
    std::string topic;
    MissingCandles hole;
    HoleCause cause;
    // The data topics' ask: each topic asked with the newest start its window held then; `joint`: asked at the
    // stream's start, for the rows published while the warm-up was read.
    std::map<std::string, std::uint64_t, std::less<>> since;
    bool joint = false;
};

// The latest `count` candles of `topic` that close by `hole.before`, checked; the answer carries `hole` and `cause`.
Awaitable<HistoryAnswer> ask_candles_again(ReaskSource source, std::string topic, MissingCandles hole, HoleCause cause,
                                           std::uint64_t count);

// The data topics' history (each topic of `since`), checked; the answer carries `since` and `joint`.
Awaitable<HistoryAnswer> ask_data_again(ReaskSource source, std::map<std::string, std::uint64_t, std::less<>> since,
                                        bool joint);

}  // namespace kestrelon::runtime
