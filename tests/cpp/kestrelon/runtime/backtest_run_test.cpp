// Backtest runs: the replay's order of rows, handler calls and trader events, and what ends a replay.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/runtime.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace runtime_backtest_run_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

// Candles reach the strategy through the request channel, or directly when the strategy can take them at once:
// the order of everything stays the same.
class BacktestReplayOrder : public ::testing::TestWithParam<bool> {};

TEST_P(BacktestReplayOrder, ReplaysAllTopicsInTimeOrderThenFinishes) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.configure = [](FakeStrategy& s) { s.immediate_updates = GetParam(); };
    // Candles are fetched ending at the end date: one day of hourly candles is 24. The data rows start within the
    // first hour, before the first candle closes.
    const auto at_ms = [](std::int64_t ms) { return std::to_string(kStart + ms); };
    constexpr std::int64_t hour = 3'600'000;
    h.market_data->candles[kCandles] = {candle(at_ms(hour)), candle(at_ms(0)), candle(at_ms(2 * hour))};
    h.market_data->warm_up_start = at(kStart);
    h.market_data->warm_up[kCandles] = {candle(at_ms(-3 * hour)), candle(at_ms(-2 * hour)), candle(at_ms(-hour))};
    h.market_data->data[kData] = {{{"start", at_ms(1000)}, {"rate", "0.1"}}, {{"start", at_ms(0)}, {"rate", "0.2"}}};
    h.handler->permutations_left = 1;
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();

    EXPECT_EQ(
        h.market_data->journal.entries(),
        (std::vector<std::string>{"candles:3:" + std::to_string(kStart) + ":" + kCandles,
                                  "candles:24:" + std::to_string(kStart + kDay) + ":" + kCandles, "data:" + kData}));
    const std::string key = "candles-1h-BTC/USDT-bybit_linear";
    // Every row at the moment it became known: the data rows at their start, the hourly candles an hour after
    // theirs.
    const auto window = [&](std::initializer_list<std::int64_t> starts) {
        std::string text;
        for (const std::int64_t start : starts) text += (text.empty() ? "" : ",") + at_ms(start);
        return "[" + text + "]";
    };
    const std::vector<std::string> pass{
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=" + window({0}),
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=" + window({0, 1000}),
        "update:BTC/USDT@" + at_ms(0),
        // The windows go on from the warm-up's three hours before the start.
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=" + window({-2 * hour, -hour, 0}),
        "update:BTC/USDT@" + at_ms(hour),
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=" + window({-hour, 0, hour}),
        "update:BTC/USDT@" + at_ms(2 * hour),
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=" + window({0, hour, 2 * hour}),
        "update_backtest_performance",
        "on_backtest_complete",
    };
    auto entries = h.journal->entries();
    // init, on_init, first pass (asks for another permutation), second pass, then the result.
    ASSERT_GE(entries.size(), 2 + 2 * pass.size() + 2) << ::testing::PrintToString(entries);
    EXPECT_EQ(entries[0], "init");
    EXPECT_EQ(entries[1], "on_init");
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 2, entries.begin() + 2 + pass.size()), pass);
    EXPECT_EQ(entries[2 + pass.size()], "continue_permutation:next");
    // The second pass sees the same windows as the first: it starts from the warm-up again.
    const auto second = entries.begin() + 3 + static_cast<std::ptrdiff_t>(pass.size());
    EXPECT_EQ(std::vector<std::string>(second, second + static_cast<std::ptrdiff_t>(pass.size())), pass);
    EXPECT_EQ(entries.back(), "write_backtest_result");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "write_backtest_result"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "on_backtest_complete"), 2);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = "Starting Backtest Runtime on bybit_linear..."}));
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = "[Runtime] Successfully retrieved backtest data"}));
    // The replay's rows in order, shown once before the replay: their count and the first few.
    const auto entry = [](const std::string& topic, const std::string& row) {
        return "(\"" + topic + "\", " + row + ")";
    };
    const auto candle_text = [](const std::string& start) {
        return R"({"close": "100", "high": "101", "low": "99", "open": "100", "start": ")" + start +
               R"(", "volume": "5"})";
    };
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[Runtime] Processed backtest data: 5 rows: [" +
                                            entry(kData, R"({"rate": "0.2", "start": ")" + at_ms(0) + "\"}") + ", " +
                                            entry(kData, R"({"rate": "0.1", "start": ")" + at_ms(1000) + "\"}") + ", " +
                                            entry(kCandles, candle_text(at_ms(0))) + ", ...]"}))
        << capture->report();
    // The run's end stops the heartbeat.
    support::eventually("the heartbeat task's shutdown line",
                        [&] { return capture->logged({.message = "Shutting down heartbeat task..."}); });
}

INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestReplayOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

// A backtest stopped before its end has the records of the passes that reached their end written, once, after the
// stop (none when none did), says so, and fails: nothing it wrote says that it ended.
TEST(BacktestRun, AStoppedBacktestWritesTheRecordsOfItsFinishedPasses) {
    for (const int stopped_in : {1, 2, 3}) {
        SCOPED_TRACE("stopped in pass " + std::to_string(stopped_in));
        platform::log::ScopedCapture capture;
        Harness h;
        h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + kHour)),
                                            candle(std::to_string(kStart + 2 * kHour))};
        h.handler->permutations_left = 3;  // four passes
        h.handler->stall_in_pass = stopped_in;
        auto params = backtest_params();
        params.params.datasource_topics.clear();
        auto runtime = h.build(params);
        auto running = start_in_background(*runtime);
        const auto candle_calls = [&] {
            const auto entries = h.journal->entries();
            return std::ranges::count_if(entries,
                                         [](const std::string& e) { return e.starts_with("on_candle_closed"); });
        };
        // Three candles a pass: the stalled call is the first of its pass.
        support::eventually("the count of candle handler calls", candle_calls, 3 * (stopped_in - 1) + 1);
        runtime->interrupt();
        ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
        const auto result = running.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "The backtest was stopped by SIGINT before it reached its end");
        const auto entries = h.journal->entries();
        const std::size_t finished = static_cast<std::size_t>(stopped_in - 1);
        EXPECT_EQ(std::ranges::count(entries, "write_backtest_result"), finished > 0 ? 1 : 0);
        // The run's own file holds them, whatever other runs stopped with it do to "performance.json".
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .contains = "[Runtime] The backtest failed after " + std::to_string(finished) +
                                              " finished pass(es): performance-"}),
                  finished > 0 ? 1u : 0u)
            << capture->report();
        EXPECT_EQ(capture->count({.level = Level::Warn, .contains = ".json holds their records"}),
                  finished > 0 ? 1u : 0u);
    }
}

// A data handler that raises is logged and the replay goes on: at the run's end a WARN line says how many of its calls
// raised, so that a run whose strategy failed throughout does not end as a clean one; a run without such calls says
// nothing.
TEST(BacktestRun, TheCallsOfADataHandlerThatRaisedAreSaidAtTheRunsEnd) {
    for (const bool raises : {true, false}) {
        SCOPED_TRACE(raises ? "raising" : "not raising");
        platform::log::ScopedCapture capture;
        Harness h;
        h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + kHour)),
                                            candle(std::to_string(kStart + 2 * kHour))};
        h.market_data->data[kData] = {{{"start", std::to_string(kStart + 1000)}}};
        if (raises) h.handler->candle_error = "ZeroDivisionError: division by zero";
        h.handler->permutations_left = 1;  // two passes
        auto runtime = h.build(backtest_params());
        const auto result = run(runtime->start());
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .message = "[Runtime] 6 of the 6 calls of on_candle_closed raised (each is logged at "
                                             "ERROR): the backtest went on without what they would have done"}),
                  raises ? 1u : 0u)
            << capture->report();
        EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "calls of on_datasource_interval"}));
    }
}

// No look-ahead across intervals: a candle reaches the strategy at its close, so a 5-minute candle comes after
// the last 1-minute candle it spans (at equal closes the shorter interval first, whatever the topics' order).
// The trader gets every candle of a moment before its handlers (what a coarser one brings to its market is the
// trader's to decide).
class BacktestCandleClose : public ::testing::TestWithParam<bool> {};

TEST_P(BacktestCandleClose, EveryCandleArrivesAtItsClose) {
    Harness h;
    h.configure = [](FakeStrategy& s) { s.immediate_updates = GetParam(); };
    const std::string minutes = "candles-1m-BTC/USDT-bybit_linear|Normalized";
    const std::string fives = "candles-5m-BTC/USDT-bybit_linear|Normalized";
    constexpr std::int64_t minute = 60'000;
    for (std::int64_t i = 0; i < 10; ++i) {
        h.market_data->candles[minutes].push_back(candle(std::to_string(kStart + i * minute)));
    }
    h.market_data->candles[fives] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + 5 * minute))};
    auto params = backtest_params();
    params.params.candle_topics = {fives, minutes};
    params.params.datasource_topics = {};
    params.params.data_count = 1;
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();

    std::vector<std::string> expected{"init", "on_init"};
    for (std::int64_t i = 0; i < 10; ++i) {
        const std::string start = std::to_string(kStart + i * minute);
        const std::string five = std::to_string(kStart + (i - 4) * minute);
        expected.push_back("update:BTC/USDT@" + start);
        if (i % 5 == 4) expected.push_back("update:BTC/USDT@" + five);
        expected.push_back("on_candle_closed:candles-1m-BTC/USDT-bybit_linear@" + start);
        if (i % 5 == 4) expected.push_back("on_candle_closed:candles-5m-BTC/USDT-bybit_linear@" + five);
    }
    expected.insert(expected.end(), {"update_backtest_performance", "on_backtest_complete", "write_backtest_result"});
    auto entries = h.journal->entries();
    for (auto& entry : entries) {
        // "on_candle_closed:<key>:<symbol>:<key>=[...,<start>]" -> "on_candle_closed:<key>@<start>"
        if (!entry.starts_with("on_candle_closed:")) continue;
        const auto key_end = entry.find(':', 17);
        const auto last = entry.find_last_of(",[");
        entry = entry.substr(0, key_end) + "@" + entry.substr(last + 1, entry.size() - last - 2);
    }
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestCandleClose, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

// The market a handler acts in is the whole market at its moment: every candle that closes then, whichever
// symbol's, reaches the trader before the moment's first handler, and so do the events those candles' Updates
// publish; the handlers then follow in the replay's order, the data row of that moment last.
class BacktestMoment : public ::testing::TestWithParam<bool> {};

// Runs the backtest to its end and gives its journal, each data handler's call by its handler and topic alone.
std::vector<std::string> journal_of_run(Harness& h, const BacktestParams& params) {
    auto runtime = h.build(params);
    const auto result = run(runtime->start());
    EXPECT_TRUE(result) << result.error().message();
    auto entries = h.journal->entries();
    for (auto& entry : entries) {
        if (entry.starts_with("on_candle_closed:") || entry.starts_with("on_datasource_interval:")) {
            entry = entry.substr(0, entry.find(':', entry.find(':') + 1));
        }
    }
    return entries;
}

TEST_P(BacktestMoment, EveryCandleOfAMomentReachesTheTraderBeforeItsHandlers) {
    Harness h;
    h.configure = [trader = h.trader](FakeStrategy& s) {
        s.immediate_updates = GetParam();
        s.on_update = [trader] { (void)trader->trades.send(records::Trade{.quantity = 1.0}); };
    };
    constexpr std::int64_t hour = 3'600'000;
    const std::string eth = "candles-1h-ETH/USDT-bybit_linear|Normalized";
    const std::string first = std::to_string(kStart);
    const std::string second = std::to_string(kStart + hour);
    h.market_data->candles[kCandles] = {candle(first), candle(second)};
    h.market_data->candles[eth] = {candle(first), candle(second)};
    h.market_data->data[kData] = {{{"start", second}}};  // at the close of the first candles
    auto params = backtest_params();
    params.params.candle_topics = {kCandles, eth};
    params.params.data_count = 1;
    const auto entries = journal_of_run(h, params);
    const std::vector<std::string> moment_of = [&] {
        std::vector<std::string> out;
        for (const std::string& start : {first, second}) {
            out.insert(out.end(), {"update:BTC/USDT@" + start, "update:ETH/USDT@" + start, "on_trade:1.000000",
                                   "on_trade:1.000000", "on_candle_closed:candles-1h-BTC/USDT-bybit_linear",
                                   "on_candle_closed:candles-1h-ETH/USDT-bybit_linear"});
            if (start == first) out.push_back("on_datasource_interval:funding|BTCUSDT");
        }
        return out;
    }();
    std::vector<std::string> expected{"init", "on_init"};
    expected.insert(expected.end(), moment_of.begin(), moment_of.end());
    expected.insert(expected.end(), {"update_backtest_performance", "on_backtest_complete", "write_backtest_result"});
    EXPECT_EQ(entries, expected);
}

// A tick at a candle's close is a trade after that candle closed: it reaches the trader after the handlers of the
// candles that close at its moment (they act in the market they closed in, and what they place the tick acts on),
// and before the handlers of the ticks and the data rows of that moment.
TEST_P(BacktestMoment, ATickAtACandlesCloseReachesTheTraderAfterThatCandlesHandlers) {
    Harness h;
    h.configure = [](FakeStrategy& s) { s.immediate_updates = GetParam(); };
    constexpr std::int64_t hour = 3'600'000;
    const std::string ticks = "candles-tick-BTC/USDT-bybit_linear|Normalized";
    const auto tick = [](std::int64_t start) {
        utils::DataRow row = candle(std::to_string(start));
        for (const char* key : {"open", "high", "low", "close"}) row[key] = "100";
        return row;
    };
    h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + hour))};
    h.market_data->candles[ticks] = {tick(kStart + hour), tick(kStart + hour + 1000)};
    h.market_data->data[kData] = {{{"start", std::to_string(kStart + hour)}}};
    auto params = backtest_params();
    params.params.candle_topics = {ticks, kCandles};
    params.params.data_count = 1;
    const auto entries = journal_of_run(h, params);
    const auto at_ms = [](std::int64_t ms) { return std::to_string(kStart + ms); };
    const std::vector<std::string> expected{
        "init", "on_init",
        // 01:00: the hour of 00:00 closes, its handler runs, then the tick of 01:00:00.000 and the data row.
        "update:BTC/USDT@" + at_ms(0), "on_candle_closed:candles-1h-BTC/USDT-bybit_linear",
        "update:BTC/USDT@" + at_ms(hour), "on_candle_closed:candles-tick-BTC/USDT-bybit_linear",
        "on_datasource_interval:funding|BTCUSDT", "update:BTC/USDT@" + at_ms(hour + 1000),
        "on_candle_closed:candles-tick-BTC/USDT-bybit_linear", "update:BTC/USDT@" + at_ms(hour),
        "on_candle_closed:candles-1h-BTC/USDT-bybit_linear", "update_backtest_performance", "on_backtest_complete",
        "write_backtest_result"};
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestMoment, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

// The service answers a data topic with its latest rows, without a range: the rows after the backtest's end are
// its future and never reach the strategy (one at the end is its last, as a candle closing then is); the rows before
// its start are the topic's history, the latest `data_count` of them in its window from the first call on, without a
// call of their own; the rest come in time order with the candles.
TEST(BacktestRun, DataRowsComeFromTheSpanAndItsWarmUpOnly) {
    platform::log::ScopedCapture capture;
    Harness h;
    constexpr std::int64_t hour = 3'600'000;
    const auto row = [](std::int64_t start) { return utils::DataRow{{"start", std::to_string(start)}}; };
    h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + hour))};
    h.market_data->data[kData] = {row(kStart - 4 * hour),   row(kStart - hour),         row(kStart - 2 * hour),
                                  row(kStart + hour / 2),   row(kStart + 3 * hour / 2), row(kStart + kDay),
                                  row(kStart + kDay + hour)};
    auto params = backtest_params();
    params.params.data_count = 3;
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();

    auto entries = h.journal->entries();
    std::erase_if(entries, [](const std::string& e) {
        return !e.starts_with("update:") && !e.starts_with("on_datasource_interval:");
    });
    const auto data = [](std::vector<std::int64_t> starts) {
        std::string text;
        for (const std::int64_t start : starts) text += (text.empty() ? "" : ",") + std::to_string(start);
        return "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[" + text + "]";
    };
    EXPECT_EQ(entries, (std::vector<std::string>{
                           data({kStart - 2 * hour, kStart - hour, kStart + hour / 2}),
                           "update:BTC/USDT@" + std::to_string(kStart),  // closes an hour after its start
                           data({kStart - hour, kStart + hour / 2, kStart + 3 * hour / 2}),
                           "update:BTC/USDT@" + std::to_string(kStart + hour),
                           data({kStart + hour / 2, kStart + 3 * hour / 2, kStart + kDay}),
                       }));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Warn,
         .message = "[Runtime] Dropped 1 rows of \"funding|BTCUSDT|Normalized\" that start after the end of the "
                    "backtest: they lie in its future"}))
        << capture->report();
}

// The span is asked for whole (2.5 hours: three hourly candles). A series that misses candles in it has fewer there,
// and the service's count of candles back from the end reaches before the start: those candles are dropped (their
// history is the warm-up's), so the window goes on from the warm-up in order, no candle twice.
TEST(BacktestRun, OnlyCandlesThatStartInTheSpanAreReplayed) {
    platform::log::ScopedCapture capture;
    Harness h;
    constexpr std::int64_t hour = 3'600'000;
    const auto at_ms = [](std::int64_t ms) { return std::to_string(kStart + ms); };
    h.market_data->warm_up_start = at(kStart);
    h.market_data->warm_up[kCandles] = {candle(at_ms(-2 * hour)), candle(at_ms(-hour))};
    // The candle of the span's second hour is missing.
    h.market_data->candles[kCandles] = {candle(at_ms(-2 * hour)), candle(at_ms(-hour)), candle(at_ms(0))};
    auto params = backtest_params();
    params.params.end_date = at(kStart + 5 * hour / 2);
    params.params.datasource_topics = {};
    params.params.data_count = 2;
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();

    EXPECT_EQ(h.market_data->journal.entries(),
              (std::vector<std::string>{"candles:2:" + at_ms(0) + ":" + kCandles,
                                        "candles:3:" + at_ms(5 * hour / 2) + ":" + kCandles}));
    auto entries = h.journal->entries();
    std::erase_if(
        entries, [](const std::string& e) { return !e.starts_with("update:") && !e.starts_with("on_candle_closed:"); });
    const std::string key = "candles-1h-BTC/USDT-bybit_linear";
    EXPECT_EQ(entries, (std::vector<std::string>{"update:BTC/USDT@" + at_ms(0),
                                                 "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[" + at_ms(-hour) +
                                                     "," + at_ms(0) + "]"}));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info,
         .message = "[Runtime] Dropped 2 candles of \"" + kCandles +
                    "\" that start before the start of the backtest: the series has fewer candles in the backtest's "
                    "span than were asked for"}))
        << capture->report();
}

// A topic named twice is downloaded once and replayed under each naming, as if downloaded twice.
TEST(BacktestRun, ATopicNamedTwiceIsDownloadedOnce) {
    Harness h;
    h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + kHour))};
    h.market_data->data[kData] = {{{"start", std::to_string(kStart + 1)}, {"rate", "0.1"}}};
    auto params = backtest_params();
    params.params.candle_topics = {kCandles, kCandles};
    params.params.datasource_topics = {kData, kData};
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(
        h.market_data->journal.entries(),
        (std::vector<std::string>{"candles:3:" + std::to_string(kStart) + ":" + kCandles + ":" + kCandles,
                                  "candles:24:" + std::to_string(kStart + kDay) + ":" + kCandles, "data:" + kData}));
    const auto entries = h.journal->entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& e) { return e.starts_with("on_candle_closed:"); }),
              4);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& e) { return e.starts_with("on_datasource_interval:"); }),
              2);
}

// What a candle's update publishes reaches its handlers before that candle's handler, in publication order
// across the kinds, however slow a handler is; what a handler publishes arrives before the next row.
class BacktestEventOrder : public ::testing::TestWithParam<bool> {};

TEST_P(BacktestEventOrder, EventsReachTheirHandlersBeforeTheNextRowInPublicationOrder) {
    Harness h;
    h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + kHour)),
                                        candle(std::to_string(kStart + 2 * kHour))};
    h.market_data->data[kData] = {};
    h.handler->trade_delay = 20ms;
    h.configure = [trader = h.trader](FakeStrategy& s) {
        s.immediate_updates = GetParam();
        s.on_update = [trader] {
            (void)trader->trades.send(records::Trade{.quantity = 1.0});
            UnifiedOrderUpdate update;
            update.client_order_id = "filled";
            (void)trader->order_updates.send(update);
            (void)trader->trades.send(records::Trade{.quantity = 2.0});
        };
    };
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();
    auto entries = h.journal->entries();
    std::erase_if(entries, [](const std::string& e) { return e.starts_with("on_datasource_interval"); });
    const std::string key = "candles-1h-BTC/USDT-bybit_linear";
    std::vector<std::string> expected{"init", "on_init"};
    for (const std::int64_t start : {kStart, kStart + kHour, kStart + 2 * kHour}) {
        expected.push_back("update:BTC/USDT@" + std::to_string(start));
        expected.insert(expected.end(), {"on_trade:1.000000", "on_order_update:filled", "on_trade:2.000000"});
        expected.push_back("on_candle_closed:" + key);
    }
    expected.insert(expected.end(), {"update_backtest_performance", "on_backtest_complete", "write_backtest_result"});
    for (auto& entry : entries) {
        if (entry.starts_with("on_candle_closed:")) entry = entry.substr(0, entry.find(':', 17));
    }
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestEventOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

TEST(BacktestRun, ResultErrorsEndTheRun) {
    struct Case {
        std::function<void(FakeStrategy&)> configure;
        std::string error;
    };
    const std::vector<Case> cases{
        {[](FakeStrategy& s) { s.performance_error = "no permutation"; }, "no permutation"},
        {[](FakeStrategy& s) { s.write_error = "disk full"; }, "disk full"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.configure = c.configure;
        h.market_data->candles[kCandles] = {candle(std::to_string(kStart))};
        h.market_data->data[kData] = {};
        auto runtime = h.build(backtest_params());
        auto result = run(runtime->start());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.error);
    }
}

TEST(BacktestRun, AnEmptySpanIsRefusedBeforeAnythingIsFetched) {
    Harness h;
    auto params = backtest_params();
    params.params.end_date = params.params.start_date;
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), kBacktestSpanError);
    EXPECT_TRUE(h.market_data->journal.entries().empty());
    EXPECT_FALSE(h.journal->contains("on_init"));
}

// A row that is no candle ends the run before anything is replayed, whether the warm-up or the span brought it:
// the error names the topic, the row (its start, or its place when the start is what is wrong) and the field.
TEST(BacktestRun, ARowThatIsNoCandleEndsTheRunBeforeAnythingIsReplayed) {
    constexpr std::int64_t hour = 3'600'000;
    using Fields = std::vector<std::pair<const char*, const char*>>;  // a null value removes the field
    const auto changed = [](std::int64_t start, const Fields& fields) {
        utils::DataRow row = candle(std::to_string(start));
        for (const auto& [key, value] : fields) {
            if (value == nullptr) {
                row.erase(key);
            } else {
                row[key] = value;
            }
        }
        return row;
    };
    struct Case {
        std::string name;
        Fields fields;
        std::string fault;  // after "row <start>: "; a start fault after "row 2 of 2: "
        bool start_fault = false;
    };
    const std::vector<Case> cases = {
        {"no close", {{"close", nullptr}}, R"("close" is missing)"},
        {"no volume", {{"volume", nullptr}}, R"("volume" is missing)"},
        {"a close that is no number", {{"close", "abc"}}, R"("close" is "abc", not a number)"},
        {"an empty high", {{"high", ""}}, R"("high" is "", not a number)"},
        {"an infinite high", {{"high", "inf"}}, R"("high" is "inf", not a finite number)"},
        {"an open that is not a number", {{"open", "NaN"}}, R"("open" is "NaN", not a finite number)"},
        {"all prices 0", {{"open", "0"}, {"high", "0"}, {"low", "0"}, {"close", "0"}}, R"("open" is "0", not above 0)"},
        {"a low of 0", {{"low", "0"}}, R"("low" is "0", not above 0)"},
        {"a high below the low", {{"high", "98"}}, R"("high" is "98", below "low" ("99"))"},
        {"a high below the low, the open and close between them",
         {{"high", "99.5"}, {"low", "100.5"}},
         R"("high" is "99.5", below "low" ("100.5"))"},
        {"an open below the low", {{"open", "98.5"}}, R"("open" is "98.5", outside "low"–"high" ("99"–"101"))"},
        {"a close above the high", {{"close", "102"}}, R"("close" is "102", outside "low"–"high" ("99"–"101"))"},
        {"a volume below 0", {{"volume", "-1"}}, R"("volume" is "-1", below 0)"},
        {"no start", {{"start", nullptr}}, "Start time not present in data.", true},
        {"a start that is no number",
         {{"start", "x"}},
         R"(Received NaN time in data: "start" is "x", not a number (a start is a whole number of milliseconds )"
         R"(since 1970-01-01T00:00:00Z, written in decimal digits))",
         true},
    };
    for (const auto& c : cases) {
        for (const bool in_warm_up : {true, false}) {
            SCOPED_TRACE(c.name + (in_warm_up ? " in the warm-up" : " in the span"));
            Harness h;
            const std::int64_t first = in_warm_up ? kStart - 2 * hour : kStart;
            h.market_data->warm_up_start = at(kStart);
            h.market_data->warm_up[kCandles] = {candle(std::to_string(kStart - 3 * hour)),
                                                candle(std::to_string(kStart - hour))};
            h.market_data->candles[kCandles] = {candle(std::to_string(kStart)), candle(std::to_string(kStart + hour))};
            auto& rows = in_warm_up ? h.market_data->warm_up[kCandles] : h.market_data->candles[kCandles];
            rows[1] = changed(first + hour, c.fields);
            h.market_data->data[kData] = {};
            auto runtime = h.build(backtest_params());
            auto result = run(runtime->start());
            ASSERT_FALSE(result);
            const std::string row = c.start_fault ? "2 of 2"
                                    : in_warm_up  ? "2023-11-13T23:00:00Z"
                                                  : "2023-11-14T01:00:00Z";
            EXPECT_EQ(result.error().message(),
                      "Failed to read the history of candles-1h-BTC/USDT-bybit_linear row " + row + ": " + c.fault);
            const auto entries = h.journal->entries();
            EXPECT_FALSE(std::any_of(entries.begin(), entries.end(),
                                     [](const std::string& entry) { return entry.starts_with("update:"); }));
            EXPECT_FALSE(h.journal->contains("on_backtest_complete"));
            // A warm-up that fails is the end: the span is not asked for.
            EXPECT_EQ(h.market_data->journal.entries().size(), in_warm_up ? 1u : 2u);
        }
    }
}

}  // namespace
}  // namespace runtime_backtest_run_test
}  // namespace kestrelon::runtime
