// A live run's market data as a backtest has it: stream rows that the history's checks refuse left out and said, the
// candles that closed while the warm-up was read asked of the history, each symbol's price from the warm-up, and a
// data topic's history and window.

#include <gtest/gtest.h>

#include <algorithm>

#include "kestrelon/runtime/runtime.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"
#include "zq_core/utils/time.h"

namespace kestrelon::runtime {
namespace runtime_live_market_data_test {
namespace {

using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

constexpr std::int64_t kMinute = 60'000;
const std::string kTopic = "candles-1m-BTC/USDT-bybit|Normalized";
const std::string kKey = "candles-1m-BTC/USDT-bybit";

// The start of the one-minute candle `n` minutes after the epoch.
std::string minute(std::int64_t n) { return std::to_string(n * kMinute); }

utils::DataRow minute_candle(std::int64_t n, std::optional<std::string> confirm = "true") {
    auto row = candle(minute(n), std::move(confirm));
    row.insert_or_assign("end", std::to_string((n + 1) * kMinute - 1));
    return row;
}

PaperParams live_run(std::size_t data_count, std::vector<std::string> candle_topics = {kTopic}) {
    PaperParams paper;
    paper.params.candle_topics = std::move(candle_topics);
    paper.params.data_count = data_count;
    return paper;
}

// Runs the run until the journal holds `last`, then stops it; the journal.
std::vector<std::string> journal_until(Harness& h, Runtime& runtime, std::future<RuntimeResult<void>>& running,
                                       const std::string& last) {
    support::eventually(
        "the calls", [&] { return h.journal->entries(); }, ::testing::Contains(last));
    runtime.interrupt();
    EXPECT_TRUE(running.get());
    return h.journal->entries();
}

TEST(LiveRun, AStreamRowTheHistorysChecksRefuseIsLeftOutAndMovesNeitherTheLastStartNorThePrice) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kTopic] = {minute_candle(1), minute_candle(2)};
    auto runtime = h.build(live_run(3));
    auto running = start_in_background(*runtime);

    const std::int64_t now = static_cast<std::int64_t>(zq_core::utils::now_millis());
    const std::int64_t tomorrow = (now + 86'400'000) / kMinute;
    const auto abc = [](utils::DataRow row) {
        row.insert_or_assign("close", "abc");
        return row;
    };
    h.market_data->push(kTopic, minute_candle(tomorrow));  // a day ahead
    h.market_data->push(kTopic, abc(minute_candle(3)));    // no number
    h.market_data->push(kTopic, abc(minute_candle(3, "false")));
    h.market_data->push("candles-5m-BTC/USDT-bybit|Normalized", minute_candle(3));  // a topic not subscribed
    h.market_data->push("candles-5m-BTC/USDT-bybit|Normalized", minute_candle(4));
    h.market_data->push(kTopic, minute_candle(3));
    h.market_data->push(kTopic, minute_candle(4));
    const std::string closed = "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=";
    const std::string last = closed + "[" + minute(2) + "," + minute(3) + "," + minute(4) + "]";
    const auto entries = journal_until(h, *runtime, running, last);

    EXPECT_EQ(entries, (std::vector<std::string>{
                           "init",
                           "on_init",
                           "update:BTC/USDT@" + minute(2),
                           "update:BTC/USDT@" + minute(3),
                           closed + "[" + minute(1) + "," + minute(2) + "," + minute(3) + "]",
                           "update:BTC/USDT@" + minute(4),
                           last,
                       }));
    EXPECT_EQ(capture->count({.level = Level::Warn, .contains = "[Runtime] Left out the stream's row"}), 3u)
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .contains = "[Runtime] Left out the stream's row 1970-01-01T00:03:00Z of " + kKey +
                                             ": \"close\" is \"abc\", not a number; the row: {\"close\": \"abc\""}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .contains = "by more than 1m; the row: "})) << capture->report();
    // A topic the run did not subscribe is said once, and goes nowhere.
    EXPECT_EQ(capture->count({.level = Level::Warn, .contains = "a topic the run did not subscribe"}), 1u)
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "Fatal failure"}));
}

TEST(LiveRun, TheCandlesThatClosedWhileTheWarmUpWasReadAreAskedOfTheHistoryAndDeliveredInOrder) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kTopic] = {minute_candle(1), minute_candle(2)};
    // Asked again up to the stream's first candle: the history has 3 and 5, not 4.
    h.market_data->warm_up_start = at(6 * kMinute);
    h.market_data->warm_up[kTopic] = {minute_candle(3), minute_candle(5)};
    auto runtime = h.build(live_run(3));
    auto running = start_in_background(*runtime);
    h.market_data->push(kTopic, minute_candle(6, "false"));
    h.market_data->push(kTopic, minute_candle(6));
    h.market_data->push(kTopic, minute_candle(8));  // later, after a candle neither the stream nor the history has
    const auto window = [&](std::initializer_list<int> starts) {
        std::string out = "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=[";
        for (const int start : starts) out += (out.back() == '[' ? "" : ",") + minute(start);
        return out + "]";
    };
    const auto entries = journal_until(h, *runtime, running, window({5, 6, 8}));

    // The open candle's update goes to the price as it comes; its stretch is known once a closed candle comes.
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "init", "on_init", "update:BTC/USDT@" + minute(2), "update:BTC/USDT@" + minute(6),
                           "update:BTC/USDT@" + minute(3), window({1, 2, 3}), "update:BTC/USDT@" + minute(5),
                           window({2, 3, 5}), "update:BTC/USDT@" + minute(6), window({3, 5, 6}),
                           "update:BTC/USDT@" + minute(8), window({5, 6, 8})}));
    // Each stretch is asked of the history, at most `data_count` candles up to the candle after it.
    EXPECT_EQ(h.market_data->journal.entries(),
              (std::vector<std::string>{"candles:3:none:" + kTopic, "connect:1", "candles:3:" + minute(6) + ":" + kTopic,
                                        "candles:1:" + minute(8) + ":" + kTopic}));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] Neither the warm-up nor the stream has 1 candle of " + kKey +
                                            " from 1970-01-01T00:04:00Z to before 1970-01-01T00:05:00Z (closed while "
                                            "the warm-up was read, and not in the history asked again): the run goes "
                                            "on without it"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] The stream did not send 1 candle of " + kKey +
                                            " from 1970-01-01T00:07:00Z to before 1970-01-01T00:08:00Z (the service "
                                            "sent none, and not in the history asked again): the run goes on without "
                                            "it"}))
        << capture->report();
}

TEST(LiveRun, TheWarmUpsLastCloseIsEachSymbolsPriceTheLatestCloseLast) {
    Harness h;
    const std::string five = "candles-5m-BTC/USDT-bybit|Normalized";
    const std::string eth = "candles-1m-ETH/USDT-bybit|Normalized";
    h.market_data->candles[five] = {candle(minute(0))};  // closes at 00:05, as BTC's minute of 00:04 does
    h.market_data->candles[kTopic] = {minute_candle(3), minute_candle(4)};
    h.market_data->candles[eth] = {minute_candle(2)};
    auto runtime = h.build(live_run(2, {five, kTopic, eth}));
    auto running = start_in_background(*runtime);
    const auto entries = journal_until(h, *runtime, running, "update:BTC/USDT@" + minute(0));
    EXPECT_EQ(entries, (std::vector<std::string>{"init", "on_init", "update:ETH/USDT@" + minute(2),
                                                 "update:BTC/USDT@" + minute(4), "update:BTC/USDT@" + minute(0)}));
}

TEST(LiveRun, ADataTopicStartsWithItsHistoryAndKeepsItsWindowOldestFirstWithNoRowTwice) {
    platform::log::ScopedCapture capture;
    Harness h;
    PaperParams paper = live_run(3);
    paper.params.datasource_topics = {kData};
    const auto row = [](int start, const std::string& value = "1") {
        return utils::DataRow{{"start", std::to_string(start)}, {"value", value}};
    };
    h.market_data->candles[kTopic] = {minute_candle(1)};
    h.market_data->data[kData] = {row(2), row(1), row(3), row(3), row(0)};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);
    for (auto sent : {row(5), row(5), row(4), row(1), row(5, "2"), row(6)}) h.market_data->push(kData, sent);
    const auto entries =
        journal_until(h, *runtime, running, "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[5,5,6]");

    std::vector<std::string> calls;
    std::ranges::copy_if(entries, std::back_inserter(calls),
                         [](const std::string& entry) { return entry.starts_with("on_datasource_interval:"); });
    const std::string call = "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=";
    EXPECT_EQ(calls,
              (std::vector<std::string>{call + "[2,3,5]", call + "[3,4,5]", call + "[4,5,5]", call + "[5,5,6]"}));
    EXPECT_TRUE(h.market_data->journal.contains("data:" + kData));
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[Runtime] Left out 1 row of the history of funding|BTCUSDT for the "
                                            "warm-up: 1 repeating an earlier row"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .contains = "it repeats a row its window holds"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "came after newer ones: it is put in its place"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn, .contains = "it is older than every row of its full window"}))
        << capture->report();
}

}  // namespace
}  // namespace runtime_live_market_data_test
}  // namespace kestrelon::runtime
