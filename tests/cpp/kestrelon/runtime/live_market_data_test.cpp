// A live run's market data as a backtest has it: stream rows that the history's checks refuse left out and said, the
// candles the stream missed asked of the history (beside the other topics, within the ask's own limit) and what is
// still missing said with its cause, each symbol's price from the warm-up, a candle without "confirm" closed by the
// clock, and a data topic's history, window and rows missed while the stream was down.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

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

// A row of the data topic, of the start `start`.
utils::DataRow data_row(int start, const std::string& value = "1") {
    return utils::DataRow{{"start", std::to_string(start)}, {"value", value}};
}

// An answer of the data topic's history as the service writes it: its rows of the starts `starts`.
std::map<std::string, std::string> data_history(std::initializer_list<int> starts) {
    std::string text = "[";
    for (const int start : starts) {
        text +=
            (text.size() > 1 ? "," : "") + std::string(R"({"start":")") + std::to_string(start) + R"(","value":"1"})";
    }
    return {{kData, text + "]"}};
}

// The journal's entry of a handler call of the data topic, before its window's starts.
const std::string kDataCall = "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=";

// The calls of one handler in `entries`, in order.
std::vector<std::string> calls_of(const std::vector<std::string>& entries, const std::string& prefix) {
    std::vector<std::string> calls;
    std::ranges::copy_if(entries, std::back_inserter(calls),
                         [&](const std::string& entry) { return entry.starts_with(prefix); });
    return calls;
}

// Runs the run until the journal holds `last`, then stops it; the journal.
std::vector<std::string> journal_until(Harness& h, Runtime& runtime, std::future<RuntimeResult<void>>& running,
                                       const std::string& last) {
    h.sees(last);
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

    // The open candle's update says the candles before it have closed: they are asked for there, and delivered
    // before it.
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "init", "on_init", "update:BTC/USDT@" + minute(2), "update:BTC/USDT@" + minute(3),
                           window({1, 2, 3}), "update:BTC/USDT@" + minute(5), window({2, 3, 5}),
                           "update:BTC/USDT@" + minute(6), "update:BTC/USDT@" + minute(6), window({3, 5, 6}),
                           "update:BTC/USDT@" + minute(8), window({5, 6, 8})}));
    // Each stretch is asked of the history, at most `data_count` candles up to the candle after it.
    EXPECT_EQ(h.market_data->journal.entries(), (std::vector<std::string>{"candles:3:none:" + kTopic, "connect:1",
                                                                          "candles:3:" + minute(6) + ":" + kTopic,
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
    h.market_data->candles[kTopic] = {minute_candle(1)};
    h.market_data->data[kData] = {data_row(2), data_row(1), data_row(3), data_row(3), data_row(0)};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);
    for (auto sent : {data_row(5), data_row(5), data_row(4), data_row(1), data_row(5, "2"), data_row(6)}) {
        h.market_data->push(kData, sent);
    }
    const auto entries = journal_until(h, *runtime, running, kDataCall + "[5,5,6]");

    EXPECT_EQ(calls_of(entries, "on_datasource_interval:"),
              (std::vector<std::string>{kDataCall + "[2,3,5]", kDataCall + "[3,4,5]", kDataCall + "[4,5,5]",
                                        kDataCall + "[5,5,6]"}));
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

TEST(LiveRun, AnAskOfTheHistoryThatStallsHoldsOnlyItsTopicAndIsGivenUpAfterItsOwnLimit) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.adjust = [](RuntimeServices& services) { services.timings.history_reask_timeout = 300ms; };
    const std::string eth = "candles-1m-ETH/USDT-bybit|Normalized";
    h.market_data->candles[kTopic] = {minute_candle(1), minute_candle(2)};
    h.market_data->candles[eth] = {minute_candle(1), minute_candle(2)};
    h.market_data->stall_fetch_from = 1;  // the warm-up answers; the history asked again never does
    auto runtime = h.build(live_run(3, {kTopic, eth}));
    auto running = start_in_background(*runtime);
    h.market_data->push(kTopic, minute_candle(4));  // after a minute neither the warm-up nor the stream has
    h.market_data->push(kTopic, minute_candle(5));
    h.market_data->push(eth, minute_candle(3));
    h.market_data->push(eth, minute_candle(4));
    const std::string btc = "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=";
    const std::string eth_closed = "on_candle_closed:candles-1m-ETH/USDT-bybit:ETH/USDT:candles-1m-ETH/USDT-bybit=";
    const auto entries =
        journal_until(h, *runtime, running, btc + "[" + minute(2) + "," + minute(4) + "," + minute(5) + "]");

    // ETH's candles go on while BTC's ask waits; BTC's own wait behind it, in order.
    EXPECT_EQ(calls_of(entries, "on_candle_closed:"),
              (std::vector<std::string>{
                  eth_closed + "[" + minute(1) + "," + minute(2) + "," + minute(3) + "]",
                  eth_closed + "[" + minute(2) + "," + minute(3) + "," + minute(4) + "]",
                  btc + "[" + minute(1) + "," + minute(2) + "," + minute(4) + "]",
                  btc + "[" + minute(2) + "," + minute(4) + "," + minute(5) + "]",
              }));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] Gave up asking the history of " + kKey +
                                            " again for the candle from 1970-01-01T00:03:00Z to before "
                                            "1970-01-01T00:04:00Z: it did not answer within 300ms"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] Neither the warm-up nor the stream has 1 candle of " + kKey +
                                            " from 1970-01-01T00:03:00Z to before 1970-01-01T00:04:00Z (closed while "
                                            "the warm-up was read, and the history could not be asked again): the "
                                            "run goes on without it"}))
        << capture->report();
}

TEST(LiveRun, AStretchIsSaidOnceAClosedCandleComesAfterItWithWhatItIsOwedTo) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kTopic] = {minute_candle(1), minute_candle(2)};
    auto runtime = h.build(live_run(3));
    auto running = start_in_background(*runtime);
    auto abc = minute_candle(5);
    abc.insert_or_assign("close", "abc");
    h.market_data->push(kTopic, minute_candle(4, "false"));  // the next minute's first update, before 3 is confirmed
    h.market_data->push(kTopic, minute_candle(3));
    h.market_data->push(kTopic, minute_candle(4));
    h.market_data->push(kTopic, abc);  // left out
    h.market_data->push(kTopic, minute_candle(6));
    h.market_data->push_resubscribed();
    h.market_data->push(kTopic, minute_candle(8));
    h.market_data->push_text("hello");  // a message that names no topic
    h.market_data->push(kTopic, minute_candle(10));
    const std::string closed = "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=";
    h.sees(closed + "[" + minute(6) + "," + minute(8) + "," + minute(10) + "]");
    // Behind the last one delivered: sent again (quiet), of a stretch the run went without (late), older than the run's
    // first candle (never delivered).
    h.market_data->push(kTopic, minute_candle(10));
    h.market_data->push(kTopic, minute_candle(7));
    h.market_data->push(kTopic, minute_candle(0));
    h.market_data->push(kTopic, minute_candle(11));
    journal_until(h, *runtime, running, closed + "[" + minute(8) + "," + minute(10) + "," + minute(11) + "]");

    const auto holes = capture->matching({.level = Level::Warn, .contains = "the run goes on without"});
    std::vector<std::string> said;
    for (const auto& line : holes) said.push_back(line.message);
    const std::string stretch = "[Runtime] The stream did not send 1 candle of " + kKey + " from ";
    EXPECT_EQ(said, (std::vector<std::string>{
                        stretch + "1970-01-01T00:05:00Z to before 1970-01-01T00:06:00Z (1 row of it was left out, "
                                  "said above, and not in the history asked again): the run goes on without it",
                        stretch + "1970-01-01T00:07:00Z to before 1970-01-01T00:08:00Z (the stream was down "
                                  "meanwhile, and not in the history asked again): the run goes on without it",
                        stretch + "1970-01-01T00:09:00Z to before 1970-01-01T00:10:00Z (1 message of the stream "
                                  "could not be read, said above, and not in the history asked again): the run goes "
                                  "on without it",
                    }));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] Left out a message of the stream: not a stream message of a "
                                            "topic and a row [\"<topic>\", {...}]: it is no JSON array; the message: "
                                            "hello"}))
        << capture->report();
    const auto behind = capture->matching({.level = Level::Warn, .contains = "[Runtime] Left out the stream's candle"});
    said.clear();
    for (const auto& line : behind) said.push_back(line.message);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "[Runtime] Left out the stream's candle 1970-01-01T00:07:00Z of " + kKey +
                            ": it came after later candles (the last one delivered starts at 1970-01-01T00:10:00Z), "
                            "and the run went on without it, said above",
                        "[Runtime] Left out the stream's candle 1970-01-01T00:00:00Z of " + kKey +
                            ": it is older than the first candle the run has, and was never delivered (the last one "
                            "delivered starts at 1970-01-01T00:10:00Z)",
                    }));
    EXPECT_TRUE(capture->logged({.level = Level::Debug, .contains = "starting at 600000 is not delivered again"}))
        << capture->report();
}

TEST(LiveRun, AHistoryRequestTheServiceRefusesIsSaidByItsRequestAndTheRefusalOnEveryRoad) {
    struct Road {
        std::string name;
        std::size_t refused_from;  // the candle requests from this one on (counted from 0) are refused
        std::string said;          // the run's failure, or a WARN line's
    };
    const std::vector<Road> roads{
        {"the warm-up", 0,
         "Failed to retrieve historical data: the warm-up's request for the 3 latest candles of " + kKey +
             " failed: the service refused it: \"busy\""},
        {"the history asked again", 1,
         "[Runtime] Gave up asking the history of " + kKey +
             " again for the candle from 1970-01-01T00:03:00Z to "
             "before 1970-01-01T00:04:00Z: the service refused it: \"busy\""},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        platform::log::ScopedCapture capture;
        Harness h;
        h.market_data->candles[kTopic] = {minute_candle(1), minute_candle(2)};
        h.market_data->refuse_fetch_from = road.refused_from;
        auto runtime = h.build(live_run(3));
        auto running = start_in_background(*runtime);
        if (road.refused_from == 0) {
            const auto result = running.get();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), road.said);
            continue;
        }
        h.market_data->push(kTopic, minute_candle(4));
        journal_until(h, *runtime, running,
                      "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=[" + minute(1) + "," + minute(2) + "," +
                          minute(4) + "]");
        EXPECT_TRUE(capture->logged({.level = Level::Warn, .message = road.said})) << capture->report();
    }
}

TEST(LiveRun, DataRowsTheStreamMissedWhileItWasDownAreAskedOfTheHistoryAgain) {
    platform::log::ScopedCapture capture;
    Harness h;
    PaperParams paper = live_run(3);
    paper.params.datasource_topics = {kData};
    h.market_data->candles[kTopic] = {minute_candle(1)};
    // The warm-up, the history asked again as the stream begins (nothing new), then after each time the stream was
    // subscribed again.
    h.market_data->data_text = {data_history({1, 2}), data_history({1, 2}), data_history({2, 3, 4, 5}),
                                data_history({8, 9})};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);
    h.market_data->push(kData, data_row(3));
    h.sees(kDataCall + "[1,2,3]");
    h.market_data->push_resubscribed();
    h.market_data->push(kData, data_row(5));  // the history asked again gave it already
    h.market_data->push(kData, data_row(6));
    h.sees(kDataCall + "[4,5,6]");
    h.market_data->push_resubscribed();
    h.market_data->push(kData, data_row(10));
    const auto entries = journal_until(h, *runtime, running, kDataCall + "[8,9,10]");

    EXPECT_EQ(calls_of(entries, "on_datasource_interval:"),
              (std::vector<std::string>{kDataCall + "[1,2,3]", kDataCall + "[2,3,4]", kDataCall + "[3,4,5]",
                                        kDataCall + "[4,5,6]", kDataCall + "[5,6,8]", kDataCall + "[6,8,9]",
                                        kDataCall + "[8,9,10]"}));
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "repeats a row"})) << capture->report();
    // What lies between the window's newest row and the history's oldest may be missing: said.
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] The stream of funding|BTCUSDT was down, and the history asked "
                                            "again begins at 1970-01-01T00:00:00.008Z: its rows from "
                                            "1970-01-01T00:00:00.006Z to before then may be missing, and the run "
                                            "goes on without them"}))
        << capture->report();
}

TEST(LiveRun, TimesTheStreamWasSubscribedAgainWhileTheDataTopicsHistoryIsAskedAreOneAskAfterIt) {
    Harness h;
    PaperParams paper = live_run(3);
    paper.params.datasource_topics = {kData};
    h.market_data->candles[kTopic] = {minute_candle(1)};
    // The warm-up, the ask as the stream begins (under way while the stream is subscribed again twice), the one after.
    h.market_data->data_text = {data_history({1, 2}), data_history({1, 2}), data_history({2, 3, 4, 5})};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);
    h.market_data->push(kData, data_row(3));
    h.market_data->push_resubscribed();
    h.market_data->push(kData, data_row(5));
    h.market_data->push_resubscribed();
    h.market_data->push(kData, data_row(6));
    const auto entries = journal_until(h, *runtime, running, kDataCall + "[4,5,6]");
    EXPECT_EQ(calls_of(entries, "on_datasource_interval:"),
              (std::vector<std::string>{kDataCall + "[1,2,3]", kDataCall + "[2,3,4]", kDataCall + "[3,4,5]",
                                        kDataCall + "[4,5,6]"}));
    const auto asks = calls_of(h.market_data->journal.entries(), "data:");
    EXPECT_EQ(asks.size(), 3u) << ::testing::PrintToString(asks);
}

TEST(LiveRun, AnAnswerWaitsForAnotherTopicsEarlierCandleAtMostAsLongAsAnAsk) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.adjust = [](RuntimeServices& services) { services.timings.history_reask_timeout = 300ms; };
    const std::string five = "candles-5m-BTC/USDT-bybit|Normalized";
    const std::int64_t hour = 1000 * 60;  // the minute of an hour's start
    for (std::int64_t n = hour - 5; n < hour; ++n) h.market_data->series[kTopic].push_back(minute_candle(n));
    for (std::int64_t n = hour - 20; n < hour; n += 5) {
        auto row = candle(minute(n), "true");
        row.insert_or_assign("end", std::to_string((n + 5) * kMinute - 1));
        h.market_data->series[five].push_back(row);
    }
    h.market_data->series_now = static_cast<std::uint64_t>(hour * kMinute - 90'000);  // before the 1m and 5m closes
    auto runtime = h.build(live_run(2, {kTopic, five}));
    auto running = start_in_background(*runtime);
    // The 5m candle that closed at the hour is asked for and given; the 1m one of that close never comes.
    auto update = candle(minute(hour), "false");
    update.insert_or_assign("end", std::to_string((hour + 5) * kMinute - 1));
    h.market_data->push(five, update);
    const std::string key5 = "candles-5m-BTC/USDT-bybit";
    const auto entries = journal_until(
        h, *runtime, running,
        "on_candle_closed:" + key5 + ":BTC/USDT:" + key5 + "=[" + minute(hour - 10) + "," + minute(hour - 5) + "]");
    EXPECT_TRUE(capture->logged({.level = Level::Debug,
                                 .message = "[Runtime] The candles of " + key5 + " the history gave again wait for " +
                                            kKey + ", which may give earlier ones"}))
        << capture->report();
}

TEST(LiveRun, ACandleIsClosedOnceItsCloseIsPastWhateverItsConfirmSaysAndNoneIsGivenBeforeThen) {
    platform::log::ScopedCapture capture;
    Harness h;
    // The run's present: half a minute into the minute `open`, then moved on by the case.
    const std::int64_t open = 1000;
    std::atomic<std::uint64_t> present{static_cast<std::uint64_t>(open * kMinute + 30'000)};
    h.adjust = [&](RuntimeServices& services) { services.present = [&] { return present.load(); }; };
    // The warm-up ends with the open minute marked closed: no history; the minute before, without "confirm", closed.
    h.market_data->candles[kTopic] = {minute_candle(open - 2), minute_candle(open - 1, std::nullopt),
                                      minute_candle(open)};
    auto runtime = h.build(live_run(3));
    auto running = start_in_background(*runtime);
    const std::string closed = "on_candle_closed:" + kKey + ":BTC/USDT:" + kKey + "=";
    const auto window = [&](std::int64_t last) {
        return closed + "[" + minute(last - 2) + "," + minute(last - 1) + "," + minute(last) + "]";
    };
    h.market_data->push(kTopic, minute_candle(open, std::nullopt));  // the open candle's update
    h.market_data->push(kTopic, minute_candle(open + 1));            // the next minute, marked closed: held
    h.market_data->push(kTopic, minute_candle(open, "false"));       // an earlier candle's row: that one is left out
    h.market_data->push(kTopic, minute_candle(open));                // held until its close
    h.sees("update:BTC/USDT@" + minute(open));
    support::eventually(
        "the held candle's line", [&] { return capture->count({.contains = "is marked closed before its close"}); },
        ::testing::Eq(2u));
    present = static_cast<std::uint64_t>((open + 1) * kMinute + 1'000);
    h.market_data->push(kTopic, minute_candle(open + 1, "false"));  // the one held is due: it goes first
    h.sees(window(open));
    h.market_data->push(kTopic, minute_candle(open + 1));  // marked closed before its close again: held
    present = static_cast<std::uint64_t>((open + 2) * kMinute + 1'000);
    const auto entries = journal_until(h, *runtime, running, window(open + 1));  // at its close, by itself

    EXPECT_EQ(entries,
              (std::vector<std::string>{
                  "init", "on_init", "update:BTC/USDT@" + minute(open - 1), "update:BTC/USDT@" + minute(open),
                  "update:BTC/USDT@" + minute(open), "update:BTC/USDT@" + minute(open), window(open),
                  "update:BTC/USDT@" + minute(open + 1), "update:BTC/USDT@" + minute(open + 1), window(open + 1)}));
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[Runtime] Left out 1 row of the history of " + kKey +
                                            " for the warm-up: 1 candle marked closed before its close (\"confirm\" "
                                            "says so, its close after the present)"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .contains = "[Runtime] Left out the stream's candle 1970-01-01T16:41:00Z of " + kKey +
                                             ": it was marked closed before its close (1970-01-01T16:42:00Z), and the "
                                             "stream sent a row of an earlier candle before then"}))
        << capture->report();
}

}  // namespace
}  // namespace runtime_live_market_data_test
}  // namespace kestrelon::runtime
