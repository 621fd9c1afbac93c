/*
 * Checks a runtime from construction to the end of its run, with a fake trader, market data
 * source, strategy and handler in place of real ones. Most tests put rows or failures into the
 * fakes, build a runtime, drive its start() to the end, then compare what the fakes wrote down and
 * what was logged. The strategy and the handler write to one shared journal, so the order of its
 * entries is the order of the calls across both. The trader and the market data keep journals of
 * their own. Fakes are set up before the step that reads them, and runs that must be interrupted
 * go to the pool while the test thread waits for a journal entry. The last tests drive single
 * receive loops directly over hand-made channels.
 */
#include "kestrelon/runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/support/run.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "runtime_fakes.h"

namespace kestrelon::runtime {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

// Both topics end in a "|Normalized" piece, which buffer_key drops; the journal entries of the
// handlers therefore carry the shorter key, while the market data entries carry the full topic.
const std::string kCandles = "candles-1h-BTC/USDT-bybit_linear|Normalized";
const std::string kData = "funding|BTCUSDT|Normalized";
// One day in milliseconds: 24 * 3600 * 1000. With hourly candles, a span of this length makes the
// runtime ask for 24 of them.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kStart = 1'700'000'000'000;

platform::text::UtcTime at(std::int64_t ms) { return platform::text::UtcTime(std::chrono::milliseconds(ms)); }

// Spans exactly one day from kStart, with one candle topic and one data topic. The data_count of 3
// is both the number of candles fetched before the start and the capacity of the buffers whose
// contents the handlers see.
BacktestParams backtest_params() {
    BacktestParams p;
    p.params.candle_topics = {kCandles};
    p.params.datasource_topics = {kData};
    p.params.start_date = at(kStart);
    p.params.end_date = at(kStart + kDay);
    p.params.data_count = 3;
    p.params.hedge_mode = true;
    return p;
}

// Owns the fakes and shares them with the runtime it builds, so a test can still change a fake or
// read its journal while a run is in progress.
struct Harness {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeTrader> trader = std::make_shared<FakeTrader>();
    std::shared_ptr<FakeMarketData> market_data = std::make_shared<FakeMarketData>();
    // Takes the journal in its initialiser, so journal has to stay declared above it: members are
    // initialised in declaration order.
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(journal);
    // Adjusts the fake strategy. Set it before create or build, because it is handed over there;
    // left empty, the strategy keeps its defaults.
    std::function<void(FakeStrategy&)> configure;

    // Blocks until the construction has finished and hands back its result as it is, for the tests
    // that expect an error.
    RuntimeResult<std::unique_ptr<Runtime>> create(RuntimeParams params) {
        return run(Runtime::create(std::move(params), handler, fake_services(trader, journal, market_data, configure)));
    }
    // For tests in which construction has to succeed; a failure is reported with the error's own
    // text. Use create when the error itself is the subject.
    std::unique_ptr<Runtime> build(RuntimeParams params) {
        auto made = create(std::move(params));
        EXPECT_TRUE(made) << made.error().message();
        return std::move(*made);
    }
};

// Starts the run on the pool and returns its future result.
std::future<RuntimeResult<void>> start_in_background(Runtime& runtime) {
    // The coroutine works on the runtime it was called on, so the caller has to keep that object
    // alive until the future is ready.
    return platform::async::spawn_future(platform::async::runtime().executor(), runtime.start());
}

// The cut is made at the last bar, so "a|b|Normalized" keeps its inner bar and gives "a|b".
// Without a bar there is no key at all, and "|only" is cut at position 0; both give the empty
// string.
TEST(BufferKey, DropsTheLastBarPiece) {
    EXPECT_EQ(buffer_key("a|b|Normalized"), "a|b");
    EXPECT_EQ(buffer_key(kCandles), "candles-1h-BTC/USDT-bybit_linear");
    EXPECT_EQ(buffer_key("candles-1m-BTC/USDT-bybit"), "");
    EXPECT_EQ(buffer_key("|only"), "");
    EXPECT_EQ(buffer_key(""), "");
    // The test for a candle topic is case-sensitive: the same kind of name with a capital C is not
    // one.
    EXPECT_TRUE(is_candle_topic(kCandles));
    EXPECT_FALSE(is_candle_topic("Candles-1m-BTC/USDT-bybit"));
}

TEST(RuntimeCreate, BacktestSubscribesInOrderInitialisesAndSetsHedgeMode) {
    platform::log::ScopedCapture capture;
    Harness h;
    auto runtime = h.build(backtest_params());
    // Its events come from the in-order stream alone: no per-kind subscription (nobody would read it).
    EXPECT_EQ(h.trader->journal.entries(), std::vector<std::string>{});
    // The strategy's initialisation belongs to construction, not to start(): the entry is there
    // although the run has not begun.
    EXPECT_TRUE(h.journal->contains("init"));
    EXPECT_TRUE(h.trader->state().hedge_mode);  // the run's own mode, on its trader
    // Counts by target alone, so any second line logged by the runtime during construction would
    // fail here, whatever its level or text.
    EXPECT_EQ(capture->count({.target = "kestrelon::runtime"}), 1u) << capture->dump();
    EXPECT_TRUE(
        capture->logged({.level = Level::Info, .message = "Spawned an async task for handling strategy requests"}));
}

TEST(RuntimeCreate, AFailedSubscriptionStopsTheConstruction) {
    Harness h;
    // Order updates are subscribed to before trades, so the journal shows two attempts, the second
    // of which fails. The error ends construction before the strategy is initialised, hence no
    // "init" entry.
    h.trader->fail_trade_subscription = true;
    h.trader->gives_order = false;  // a trader without an in-order stream: its events come by kind
    auto made = h.create(backtest_params());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "no trades today");
    EXPECT_EQ(h.trader->journal.entries(), (std::vector<std::string>{"subscribe_order_update", "subscribe_trade"}));
    EXPECT_FALSE(h.journal->contains("init"));
}

// Each case writes a keys file, or none, and expects construction to fail with the given error and
// log line. The two modes word a missing file differently, which is why it appears once for each.
TEST(RuntimeCreate, ExchangeKeysFileChecks) {
    struct Case {
        RuntimeMode mode;
        std::optional<std::string> content;  // none: no such file
        std::string error;                   // prefix of the error
        std::string logged;                  // prefix of the ERROR line, "" for none
    };
    // A single credential object. The cases put brackets around it to form the list the parser
    // wants; used bare, it is valid JSON but is refused as not being a list.
    const std::string mainnet = R"({"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"mainnet"})";
    const std::string testnet = R"({"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"testnet"})";
    const std::vector<Case> cases{
        {RuntimeMode::Live, std::nullopt, "No such file or directory",
         "Failed to open exchange-keys file from provided path "},
        {RuntimeMode::LiveTestnet, std::nullopt, "No such file or directory",
         "Failed to open exchange api-keys file from provided path "},
        {RuntimeMode::Live, mainnet, "", "Failed to parse exchange api-keys from user-inputed file: "},
        {RuntimeMode::Live, "[" + mainnet + "," + mainnet + "]", "Provided more than one key",
         "Only one exchange is supported for exchange-keys from json feature as of right now."},
        {RuntimeMode::Live, "[]", "No exchange api-keys found", ""},
        {RuntimeMode::Live, "[" + testnet + "]", "Conflicting environment in retrieved api keys",
         "Provided api key for Testnet when attempting to run Live Trade."},
        {RuntimeMode::LiveTestnet, "[" + mainnet + "]", "Conflicting environment in retrieved api keys",
         "Provided api key for Mainnet when attempting to run LiveTestnet."},
    };
    // All cases reuse this one path, so each has to replace or remove what the one before it left
    // there.
    const std::string path = ::testing::TempDir() + "exchange_keys_test.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.value_or("<missing>"));
        // Without this, a case with no content would find the file of an earlier run or case.
        // Removing a file that does not exist does no harm, and the result is ignored.
        std::remove(path.c_str());
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before create reads it.
        if (c.content) std::ofstream(path) << *c.content;
        platform::log::ScopedCapture capture;
        Harness h;
        LiveParams live;
        live.params.exchange_keys_path = path;
        RuntimeParams params = live;
        // Wraps the same live parameters, path included, so the two modes differ only in the
        // environment they demand: testnet keys fail under Live and mainnet keys under
        // LiveTestnet.
        if (c.mode == RuntimeMode::LiveTestnet) params = LiveTestnetParams{live};
        auto made = h.create(std::move(params));
        ASSERT_FALSE(made);
        // The text may stand anywhere in the message, not just at its start. An empty error
        // matches every message; the bare-object case uses that and is judged by its log line.
        EXPECT_TRUE(made.error().message().starts_with(c.error) ||
                    made.error().message().find(c.error) != std::string::npos)
            << made.error().message();
        // An empty text skips the check. It does not claim that nothing was logged.
        if (!c.logged.empty())
            EXPECT_TRUE(capture->logged({.level = Level::Error, .contains = c.logged})) << capture->dump();
        // The keys are checked before the trader is subscribed to, so a bad file leaves no trace
        // on the trader.
        EXPECT_TRUE(h.trader->journal.entries().empty());
    }
    // The file holds secrets: errors and log lines about it say what is wrong and where, never what it holds.
    const std::vector<std::pair<std::string, std::string>> leaks{
        {R"([{"exchange":"bybit_linear","api_key":987654321012,"api_secret":"s","environment":"mainnet"}])",
         "invalid type: integer, expected a string at line 1 column "},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":"s","environment":"987654321012"}])",
         "unknown variant, expected "},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":["987654321012"],"environment":"mainnet"}])",
         "invalid type: sequence, expected a string"},
        {R"([{"exchange":"bybit_linear","api_key":"k","api_secret":"987654321012","environment":"mainnet"},])",
         "trailing comma"},
    };
    // Each content carries the marker 987654321012 in a different place: as a number, as an
    // unknown environment, inside a list, and in a well-formed secret followed by a stray comma.
    // The parser has to name the type or the position without quoting the value.
    for (const auto& [content, error] : leaks) {
        SCOPED_TRACE(content);
        // Opening the stream truncates the file, so no removal is needed between these cases.
        std::ofstream(path) << content;
        platform::log::ScopedCapture capture;
        Harness h;
        LiveParams live;
        live.params.exchange_keys_path = path;
        auto made = h.create(live);
        ASSERT_FALSE(made);
        EXPECT_NE(made.error().message().find(error), std::string::npos) << made.error().message();
        EXPECT_EQ(made.error().message().find("987654321012"), std::string::npos) << made.error().message();
        EXPECT_TRUE(capture->logged({.level = Level::Error, .contains = "Failed to parse exchange api-keys"}));
        // No level is given, so the marker is looked for in lines of every level, not just among
        // the errors.
        EXPECT_FALSE(capture->logged({.contains = "987654321012"})) << capture->dump();
    }

    // One credential of the expected environment passes, whatever its exchange.
    std::ofstream(path) << "[" << mainnet << "]";
    // The file now holds a list of one mainnet credential, which fits the Live mode. It names
    // another exchange than the parameters do, and construction still succeeds.
    Harness h;
    LiveParams live;
    live.params.exchange = zq_core::domain::Exchange::BinanceSpot;
    live.params.exchange_keys_path = path;
    EXPECT_TRUE(h.create(live));
}

TEST(RuntimeCreate, LiveWithoutTheExchangeTraderFailsClearly) {
    Harness h;
    // The real services instead of the fakes. No keys path is set either, so the error is the one
    // about the management service and not one about a file.
    auto services = default_services();
    LiveParams live;
    auto made = run(Runtime::create(live, h.handler, services));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "The management service client is not part of this build yet");
}

// Candles reach the strategy through the request channel, or directly when the strategy can take them at once:
// the order of everything stays the same.
class BacktestReplayOrder : public ::testing::TestWithParam<bool> {};

TEST_P(BacktestReplayOrder, ReplaysAllTopicsInTimeOrderThenFinishes) {
    platform::log::ScopedCapture capture;
    Harness h;
    // The lambda needs no capture, since GetParam is a static member; it has to be set before
    // build, which passes it on.
    h.configure = [](FakeStrategy& s) { s.immediate_updates = GetParam(); };
    // Candles are fetched ending at the end date: one day of hourly candles is 24.
    h.market_data->candles[kCandles] = {candle("1000"), candle("999"), candle("2000")};
    // Rows are given out of time order here, as are the candles, so the replay has to sort them by
    // "start": 0, 999, 1000, 1000, 2000.
    h.market_data->data[kData] = {{{"start", "1000"}, {"rate", "0.1"}}, {{"start", "0"}, {"rate", "0.2"}}};
    // Lets the handler ask for one more permutation, so the same rows are replayed twice within
    // one start().
    h.handler->permutations_left = 1;
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();

    // First the 3 warm-up candles ending at the start date, then the 24 of the span, then the data
    // topic. The list is exact after two passes, so the second pass reuses the downloaded rows
    // instead of fetching them again.
    EXPECT_EQ(
        h.market_data->journal.entries(),
        (std::vector<std::string>{"candles:3:" + std::to_string(kStart) + ":" + kCandles,
                                  "candles:24:" + std::to_string(kStart + kDay) + ":" + kCandles, "data:" + kData}));
    const std::string key = "candles-1h-BTC/USDT-bybit_linear";
    // What one pass writes. At the shared start of 1000 the candle comes before the data row. Each
    // candle updates the strategy, then is pushed into the full buffer, which drops its oldest:
    // [1000,999,2000] becomes [999,2000,999], then [2000,999,1000], then [999,1000,2000]. The data
    // buffer has no warm-up, so it grows from [0] to [0,1000].
    const std::vector<std::string> pass{
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[0]",
        "update:BTC/USDT@999",
        // The warm-up left 1000, 999, 2000 in the buffer of capacity 3.
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[999,2000,999]",
        "update:BTC/USDT@1000",
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[2000,999,1000]",
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[0,1000]",
        "update:BTC/USDT@2000",
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[999,1000,2000]",
        "update_backtest_performance",
        "on_backtest_complete",
    };
    auto entries = h.journal->entries();
    // init, on_init, first pass (asks for another permutation), second pass, then the result.
    ASSERT_GE(entries.size(), 2 + 2 * pass.size() + 2) << ::testing::PrintToString(entries);
    // The size check above keeps the indexes and iterators below in range: with the 10 entries of
    // a pass, at least 2 + 20 + 2 = 24 are needed.
    EXPECT_EQ(entries[0], "init");
    EXPECT_EQ(entries[1], "on_init");
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 2, entries.begin() + 2 + pass.size()), pass);
    // Index 12, right after the first pass: the question about another permutation is put once the
    // pass has been completed.
    EXPECT_EQ(entries[2 + pass.size()], "continue_permutation:next");
    EXPECT_EQ(entries.back(), "write_backtest_result");
    // The result is written once for the whole run, while completion is reported once for each of
    // the two passes.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "write_backtest_result"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "on_backtest_complete"), 2);
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = "Starting Backtest Runtime on bybit_linear..."}));
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = "[Runtime] Successfully retrieved backtest data"}));
    // The replay's rows in order, shown once before the replay.
    const auto entry = [](const std::string& topic, const std::string& row) {
        return "(\"" + topic + "\", " + row + ")";
    };
    // Fields are printed in alphabetical order, not in the order of the fixture: the data row
    // written as start, rate is shown as rate, start.
    const auto candle_text = [](const std::string& start) {
        return R"({"close": "100", "high": "101", "low": "99", "start": ")" + start + R"(", "volume": "5"})";
    };
    // The whole message is compared, so it pins the sorted order once more, with the candle of
    // 1000 ahead of the data row of 1000.
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info,
         .message = "[Runtime] Processed backtest data: [" + entry(kData, R"({"rate": "0.2", "start": "0"})") + ", " +
                    entry(kCandles, candle_text("999")) + ", " + entry(kCandles, candle_text("1000")) + ", " +
                    entry(kData, R"({"rate": "0.1", "start": "1000"})") + ", " + entry(kCandles, candle_text("2000")) +
                    "]"}));
    // The run's end stops the heartbeat.
    EXPECT_TRUE(eventually([&] { return capture->logged({.message = "Shutting down heartbeat task..."}); }));
}

// Gives the two runs readable names: false becomes ThroughTheChannel, true becomes Direct.
INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestReplayOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

// A topic named twice is downloaded once and replayed under each naming, as if downloaded twice.
TEST(BacktestRun, ATopicNamedTwiceIsDownloadedOnce) {
    Harness h;
    h.market_data->candles[kCandles] = {candle("1"), candle("2")};
    h.market_data->data[kData] = {{{"start", "1"}, {"rate", "0.1"}}};
    auto params = backtest_params();
    params.params.candle_topics = {kCandles, kCandles};
    params.params.datasource_topics = {kData, kData};
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();
    // The warm-up request names the topic twice in a single call, while the download of the span
    // names it once; the data topic is also fetched once.
    EXPECT_EQ(
        h.market_data->journal.entries(),
        (std::vector<std::string>{"candles:3:" + std::to_string(kStart) + ":" + kCandles + ":" + kCandles,
                                  "candles:24:" + std::to_string(kStart + kDay) + ":" + kCandles, "data:" + kData}));
    const auto entries = h.journal->entries();
    // Two candles under two namings give 4 closes; the single data row gives 2 calls.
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
    h.market_data->candles[kCandles] = {candle("1"), candle("2"), candle("3")};
    h.market_data->data[kData] = {};
    // Slows the trade handler down. If trades and order updates were handled independently, the
    // order update could overtake the first trade and the journal would show it.
    h.handler->trade_delay = 20ms;
    // Copies the shared pointer to the trader into the lambda, so publishing from on_update does
    // not depend on the harness object itself.
    h.configure = [trader = h.trader](FakeStrategy& s) {
        s.immediate_updates = GetParam();
        // Publishes a trade, an order update and another trade during the strategy's update.
        // Alternating the kinds makes an order kept only within each kind visible as a failure.
        s.on_update = [trader] {
            (void)trader->trades.send(trader::Trade{.quantity = 1.0});
            UnifiedOrderUpdate update;
            update.client_order_id = "filled";
            (void)trader->order_updates.send(update);
            (void)trader->trades.send(trader::Trade{.quantity = 2.0});
        };
    };
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();
    auto entries = h.journal->entries();
    // The data topic has no rows and is not the subject here, so its entries are dropped before
    // the comparison.
    std::erase_if(entries, [](const std::string& e) { return e.starts_with("on_datasource_interval"); });
    const std::string key = "candles-1h-BTC/USDT-bybit_linear";
    std::vector<std::string> expected{"init", "on_init"};
    // For each candle the three published events stand between its update and its close, and
    // nothing of the next candle comes before them.
    for (const char* start : {"1", "2", "3"}) {
        expected.push_back(std::string("update:BTC/USDT@") + start);
        expected.insert(expected.end(), {"on_trade:1.000000", "on_order_update:filled", "on_trade:2.000000"});
        expected.push_back("on_candle_closed:" + key);
    }
    expected.insert(expected.end(), {"update_backtest_performance", "on_backtest_complete", "write_backtest_result"});
    for (auto& entry : entries) {
        // "on_candle_closed:" is 17 characters long, so the search starts behind its colon and
        // finds the one that ends the key. Cutting there removes the symbol and the buffer
        // contents.
        if (entry.starts_with("on_candle_closed:")) entry = entry.substr(0, entry.find(':', 17));
    }
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(UpdatePath, BacktestEventOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Direct" : "ThroughTheChannel"; });

// One error comes from computing the performance, the other from writing the result. Either one
// ends start() with its text unchanged.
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
        h.market_data->candles[kCandles] = {candle("1")};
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
    // Equal dates make a span of length zero. The refusal comes before the warm-up, the download
    // and on_init, as the two empty journals below show.
    params.params.end_date = params.params.start_date;
    auto runtime = h.build(params);
    auto result = run(runtime->start());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), kBacktestSpanError);
    EXPECT_TRUE(h.market_data->journal.entries().empty());
    EXPECT_FALSE(h.journal->contains("on_init"));
}

TEST(BacktestRun, ARowWithoutStartEndsTheReplayBeforeAnythingIsReplayed) {
    Harness h;
    // The first candle is valid, the second has no "start". Rows are put in order before the first
    // is replayed, so even the valid one does not reach the strategy.
    h.market_data->candles[kCandles] = {candle("1"), {{"close", "1"}}};
    h.market_data->data[kData] = {};
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Start time not present in data.");
    EXPECT_FALSE(h.journal->contains("update:BTC/USDT@1"));
}

TEST(RuntimeStart, OnInitErrorEndsTheRunAndStopsItsTasks) {
    platform::log::ScopedCapture capture;
    Harness h;
    // The fake returns this text from on_init, and start() has to pass it on without adding to it.
    h.handler->init_error = "An error occurred while calling Python's `on_init` handler: boom";
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), *h.handler->init_error);
    // The heartbeat is a task of its own and may stop slightly after start() has returned, so its
    // line is waited for. The run ended by error, hence no line about SIGINT.
    EXPECT_TRUE(eventually([&] { return capture->logged({.message = "Shutting down heartbeat task..."}); }));
    EXPECT_FALSE(capture->logged({.message = "Received SIGINT, shutting down..."}));
}

TEST(RuntimeStart, InterruptEndsTheRunWithSuccessInOrder) {
    platform::log::ScopedCapture capture;
    Harness h;
    PaperParams paper;
    paper.params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear|Normalized"};
    auto runtime = h.build(paper);
    runtime->interrupt();  // before start: nothing to interrupt
    auto running = start_in_background(*runtime);
    // Waits until the run has connected to the market data, so the second interrupt meets a run
    // that is well under way.
    ASSERT_TRUE(eventually([&] { return h.market_data->journal.contains("connect:1"); }));
    runtime->interrupt();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    // An interrupt is a normal end: the result holds no error.
    EXPECT_TRUE(running.get());
    ASSERT_TRUE(eventually([&] { return capture->logged({.message = "Shutting down heartbeat task..."}); }));
    // This is a snapshot, taken after the heartbeat's line has appeared so that the shutdown lines
    // are in it.
    auto events = capture->events();
    // Gives the position of the first line with exactly this message, or -1 if there is none.
    auto index_of = [&](std::string_view message) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].message == message) return static_cast<long>(i);
        }
        return -1L;
    };
    const long sigint = index_of("Received SIGINT, shutting down...");
    ASSERT_GE(sigint, 0) << capture->dump();
    EXPECT_LT(index_of("Starting Paper Runtime on bybit_linear..."), sigint);
    EXPECT_LT(sigint, index_of("Shutting down runtime..."));
    // Exactly one line for two calls: the interrupt made before start left nothing behind to be
    // handled later.
    EXPECT_EQ(capture->count({.message = "Received SIGINT, shutting down..."}), 1u);
}

TEST(RuntimeStart, InterruptDuringOnInitEndsTheRunAtOnce) {
    Harness h;
    // Longer than the 2 seconds allowed below, so the test passes only if the interrupt abandons
    // on_init instead of waiting for it. Nothing has been fetched by then, since on_init comes
    // first.
    h.handler->init_delay = 5s;
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    ASSERT_TRUE(eventually([&] { return h.journal->contains("on_init"); }));
    runtime->interrupt();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(running.get());
    EXPECT_TRUE(h.market_data->journal.entries().empty());
}

TEST(RuntimeStart, TheCallersInterruptCountsEvenWhenFiredBeforeStart) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.handler->init_delay = 5s;
    auto runtime = h.build(backtest_params());
    // Unlike runtime->interrupt(), which has no effect before start, a fired source stays fired:
    // the token still reports it when the run begins, and the run ends at once with success.
    platform::async::StopSource interrupt;
    interrupt.fire();  // e.g. a Python start() cancelled before its work began
    auto running =
        platform::async::spawn_future(platform::async::runtime().executor(), runtime->start(interrupt.token()));
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(running.get());
    EXPECT_TRUE(h.market_data->journal.entries().empty());
    EXPECT_EQ(capture->count({.message = "Received SIGINT, shutting down..."}), 1u);
}

TEST(LiveRun, CandlesAndDataRowsReachTheirHandlers) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.handler->data_delay = 1s;  // longer than the handler limit: abandoned with a warning
    PaperParams paper;
    const std::string candles = "candles-1m-BTC/USDT-bybit|Normalized";
    paper.params.candle_topics = {candles};
    paper.params.datasource_topics = {kData};
    paper.params.data_count = 2;
    // Three candles are on offer and 2 are requested, so the buffer begins as [2,3].
    h.market_data->candles[candles] = {candle("1"), candle("2"), candle("3")};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);

    // "false" marks a candle that updates the strategy without closing, so 4 does not enter the
    // buffer. The match is exact: "False" on the next candle counts as a close, and the buffer
    // goes from [2,3] to [3,5].
    h.market_data->push(candles, candle("4", "false"));
    h.market_data->push(candles, candle("5", "False"));
    h.market_data->push(kData, {{"start", "6"}});
    h.market_data->push(candles, candle("7", "true"));
    const std::string key = "candles-1m-BTC/USDT-bybit";
    // The candle of 7 is handled after the data row, so its update shows that the slow data
    // handler has been given up and the loop has moved on.
    ASSERT_TRUE(eventually([&] { return h.journal->contains("update:BTC/USDT@7"); }))
        << ::testing::PrintToString(h.journal->entries());
    runtime->interrupt();
    EXPECT_TRUE(running.get());

    auto entries = h.journal->entries();
    const std::vector<std::string> expected{
        "init",
        "on_init",
        "update:BTC/USDT@4",
        "update:BTC/USDT@5",
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[3,5]",
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[6]",
        "update:BTC/USDT@7",
    };
    // Compares the beginning only: the interrupt may arrive before or after the close of candle 7
    // is handled. The minimum keeps the iterator in range if fewer entries were written.
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + std::min(entries.size(), expected.size())),
              expected);
    EXPECT_TRUE(capture->logged({.message = "[Runtime] retrieving requested 2 historical data."}));
    EXPECT_EQ(capture->count({.level = Level::Warn, .message = "datasource interval callback timed out!"}), 1u);
    // "none" stands where a backtest has its end time: a paper run asks for the latest candles
    // without a limit in time.
    EXPECT_EQ(h.market_data->journal.entries().front(), "candles:2:none:" + candles);
}

TEST(TraderLoops, ReceiveFailuresEndTheRunWithTheirText) {
    {
        // A receiver that missed 3 trades.
        platform::log::ScopedCapture capture;
        // Room for 2 trades and 5 sent before anyone receives: the first 3 are lost, and the
        // loop's first receive reports "lagged by 3".
        auto [tx, rx] = platform::async::broadcast<trader::Trade>(2);
        for (int i = 0; i < 5; ++i) (void)tx.send(trader::Trade{});
        auto handler = std::make_shared<FakeHandler>(std::make_shared<Journal>());
        auto result = run(trade_loop(std::move(rx), handler, nullptr, LoopFlavor::Live));
        ASSERT_FALSE(result);
        const std::string error = "Channel for trades from exchange has been closed unexpectedly: channel lagged by 3";
        EXPECT_EQ(result.error().message(), error);
        EXPECT_TRUE(capture->logged({.level = Level::Error, .message = error}));
    }
    // A closed channel, in a whole run: the trader's senders go.
    Harness h;
    h.market_data->candles[kCandles] = {};
    h.market_data->data[kData] = {};
    // Keeps the run inside on_init long enough to replace the sender while the run is in progress.
    h.handler->init_delay = 50ms;
    h.trader->gives_order = false;  // its events travel the trader loops
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    ASSERT_TRUE(eventually([&] { return h.journal->contains("on_init"); }));
    // Assigning destroys the old sender, which closes the channel the runtime listens on. The
    // replacement belongs to a new channel, so the run sees "channel closed" on its next receive.
    h.trader->order_updates = trader::EventSender<UnifiedOrderUpdate>(
        platform::async::broadcast<UnifiedOrderUpdate>(1).first, h.trader->in_order);  // the old sender goes
    auto result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "Channel for order updates from exchange had been closed unexpectedly: channel closed");
}

TEST(TraderLoops, EventsPublishedDuringOnInitReachTheHandlers) {
    Harness h;
    // Leaves time to publish a trade while on_init is still running. The runtime listens from
    // construction on, so the trade waits and is handled afterwards instead of being lost.
    h.handler->init_delay = 100ms;
    h.handler->trade_error = "An error occurred while calling Python's `on_trade` handler: nope";
    h.market_data->candles[kCandles] = {};
    h.market_data->data[kData] = {};
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    ASSERT_TRUE(eventually([&] { return h.journal->contains("on_init"); }));
    (void)h.trader->trades.send(trader::Trade{2.0});
    auto result = running.get();
    ASSERT_FALSE(result);  // the handler's error ends the run unchanged
    EXPECT_EQ(result.error().message(), *h.handler->trade_error);
    // The handler was called with the trade before it returned its error.
    EXPECT_TRUE(h.journal->contains("on_trade:2.000000"));
}

TEST(TraderLoops, LiveOrderUpdatesGoToTheStrategyFirst) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto channels = StrategyChannels::create();
    auto send = std::make_shared<const StrategyRequestSender>(channels.request_tx, 300ms);
    auto [shutdown_tx, shutdown_rx] = platform::async::bounded_queue<std::monostate>(1);
    // Runs the strategy's side of the request channel on the pool. Without it, nobody would answer
    // the request that the order update loop sends before it calls the handler.
    platform::async::spawn(platform::async::runtime().executor(),
                           strategy_request_task(std::move(channels.request_rx),
                                                 std::make_shared<StrategySeat>(std::make_unique<FakeStrategy>(
                                                     std::make_shared<FakeTrader>(), journal)),
                                                 shutdown_tx),
                           "strategy");
    auto handler = std::make_shared<FakeHandler>(journal);
    auto [tx, rx] = platform::async::broadcast<UnifiedOrderUpdate>(8);
    UnifiedOrderUpdate update;
    update.client_order_id = "c1";
    (void)tx.send(update);
    // Everything comes in as a parameter by value, because a coroutine keeps its parameters in its
    // own frame, whereas a lambda's captures are gone once the lambda object is.
    auto loop = [](BroadcastReceiver<UnifiedOrderUpdate> rx, RuntimeHandlerHandle handler,
                   SendStrategyRequest send) -> Awaitable<RuntimeResult<void>> {
        auto running = order_update_loop(std::move(rx), handler, send, LoopFlavor::Live, true);
        // The sender is still alive, so the loop would wait for further updates without end.
        // Running out of the 300 ms is the expected outcome and counts as success; an error of the
        // loop within that time is passed on.
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        if (!limited) co_return RuntimeResult<void>{};
        co_return std::move(*limited);
    };
    EXPECT_TRUE(run(loop(std::move(rx), handler, send)));
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"handle_order_update:c1", "on_order_update:c1"}));
}

TEST(CopyTradeLoop, HandlerErrorsAreLoggedAndAClosedChannelEndsTheLoop) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto handler = std::make_shared<FakeHandler>(journal);
    handler->copy_trade_error = "raised";
    // Both trades are queued before the sender is moved into a block and destroyed there. A closed
    // channel still delivers what it holds, so the loop handles two trades before it sees the
    // close.
    auto [tx, rx] = platform::async::broadcast<CopyTradeUpdate>(8);
    (void)tx.send(copy_trade::Trade{"U", "C", trader::Trade{}});
    (void)tx.send(copy_trade::Trade{"U", "C", trader::Trade{}});
    { auto gone = std::move(tx); }
    auto result = run(copy_trade_loop(std::move(rx), handler, nullptr));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Failed to receive CopyTradeUpdate from server: channel closed");
    // Two lines for two trades: an error from this handler is logged and the loop goes on, unlike
    // the error of on_trade, which ends the run.
    EXPECT_EQ(capture->count({.level = Level::Error, .message = "Failed to process `on_copy_trade_update`: raised"}),
              2u);
    EXPECT_TRUE(
        capture->logged({.level = Level::Error, .message = "Could not receive CopyTradeUpdate from server: Closed"}));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info,
         .contains =
             "[COPY_TRADE] Received copy trade update: Trade { user_id: \"U\", copy_trade_id: \"C\", data: Trade {"}));
}

}  // namespace
}  // namespace kestrelon::runtime
