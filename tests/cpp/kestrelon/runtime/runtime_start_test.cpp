// Starting and interrupting a run, and a live run's candles and data rows.

#include <gtest/gtest.h>

#include <algorithm>

#include "kestrelon/runtime/runtime.h"
#include "platform/async/stop.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace runtime_runtime_start_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

// The start of the one-minute candle `n` minutes after the epoch, on the candles' grid.
std::string minute(int n) { return std::to_string(std::int64_t{n} * 60'000); }

// The candle topic of the live runs below.
const std::string kLiveCandles = "candles-1m-BTC/USDT-bybit|Normalized";

// A Paper run (a live run on the local trader) of kLiveCandles with `data_count` candles of history.
PaperParams live_run(std::size_t data_count) {
    PaperParams paper;
    paper.params.candle_topics = {kLiveCandles};
    paper.params.data_count = data_count;
    return paper;
}

TEST(RuntimeStart, OnInitErrorEndsTheRunAndStopsItsTasks) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.handler->init_error = "An error occurred while calling Python's `on_init` handler: boom";
    auto runtime = h.build(backtest_params());
    auto result = run(runtime->start());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), *h.handler->init_error);
    support::eventually("the heartbeat task's shutdown line",
                        [&] { return capture->logged({.message = "Shutting down heartbeat task..."}); });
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
    support::eventually(
        "the market data's calls", [&] { return h.market_data->journal.entries(); }, ::testing::Contains("connect:1"));
    runtime->interrupt();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(running.get());
    support::eventually("the heartbeat task's shutdown line",
                        [&] { return capture->logged({.message = "Shutting down heartbeat task..."}); });
    auto events = capture->events();
    auto index_of = [&](std::string_view message) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].message == message) return static_cast<long>(i);
        }
        return -1L;
    };
    const long sigint = index_of("Received SIGINT, shutting down...");
    ASSERT_GE(sigint, 0) << capture->report();
    EXPECT_LT(index_of("Starting Paper Runtime on bybit_linear..."), sigint);
    EXPECT_LT(sigint, index_of("Shutting down runtime..."));
    EXPECT_EQ(capture->count({.message = "Received SIGINT, shutting down..."}), 1u);
}

// A backtest stopped before its end fails, saying so: nothing it wrote would say it ended.
TEST(RuntimeStart, InterruptDuringOnInitEndsTheRunAtOnce) {
    Harness h;
    h.handler->init_delay = 5s;
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    h.sees("on_init");
    runtime->interrupt();
    ASSERT_EQ(running.wait_for(2s), std::future_status::ready);
    auto result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "The backtest was stopped by SIGINT before it reached its end");
    EXPECT_TRUE(h.market_data->journal.entries().empty());
    EXPECT_FALSE(h.journal->contains("write_backtest_result"));
}

TEST(RuntimeStart, TheCallersInterruptCountsEvenWhenFiredBeforeStartAndItsReasonIsLogged) {
    // The line says what interrupted the run: a signal, or a caller that cancelled its start.
    struct Case {
        Interruption why;
        std::string line;
        std::string error;  // what the stopped backtest fails with
    };
    const std::vector<Case> cases{
        {Interruption::Cancelled, "The run was cancelled, shutting down...",
         "The backtest was cancelled before it reached its end"},
        {Interruption::Sigint, "Received SIGINT, shutting down...",
         "The backtest was stopped by SIGINT before it reached its end"},
        {Interruption::Sigterm, "Received SIGTERM, shutting down...",
         "The backtest was stopped by SIGTERM before it reached its end"},
    };
    for (const auto& [why, line, error] : cases) {
        platform::log::ScopedCapture capture;
        Harness h;
        h.handler->init_delay = 5s;
        auto runtime = h.build(backtest_params());
        auto interrupt = std::make_shared<RunInterrupt>();
        interrupt->fire(why);                   // e.g. a Python start() cancelled before its work began
        interrupt->fire(Interruption::Sigint);  // the first reason counts
        auto running = platform::async::spawn_future(platform::async::runtime().executor(), runtime->start(interrupt));
        ASSERT_EQ(running.wait_for(2s), std::future_status::ready) << line;
        auto result = running.get();
        ASSERT_FALSE(result) << line;
        EXPECT_EQ(result.error().message(), error);
        EXPECT_TRUE(h.market_data->journal.entries().empty());
        for (const auto& other : cases) {
            EXPECT_EQ(capture->count({.level = Level::Warn, .message = other.line}), other.why == why ? 1u : 0u)
                << capture->report();
        }
    }
}

TEST(LiveRun, CandlesAndDataRowsReachTheirHandlers) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.handler->data_delay = 1s;  // longer than the handler limit: abandoned with a warning
    PaperParams paper = live_run(2);
    const std::string& candles = kLiveCandles;
    paper.params.datasource_topics = {kData};
    h.market_data->candles[candles] = {candle(minute(1)), candle(minute(2)), candle(minute(3))};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);

    h.market_data->push(candles, candle(minute(4), "false"));
    h.market_data->push(candles, candle(minute(4), "False"));  // any "confirm" but "false" closes the candle
    h.market_data->push(kData, {{"start", "6"}});
    h.market_data->push(candles, candle(minute(5), "true"));
    const std::string key = "candles-1m-BTC/USDT-bybit";
    h.sees("update:BTC/USDT@" + minute(5));
    runtime->interrupt();
    EXPECT_TRUE(running.get());

    auto entries = h.journal->entries();
    const std::vector<std::string> expected{
        "init",
        "on_init",
        "update:BTC/USDT@" + minute(3),  // the warm-up's last close is the price until the stream's first candle
        "update:BTC/USDT@" + minute(4),
        "update:BTC/USDT@" + minute(4),
        "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[" + minute(3) + "," + minute(4) + "]",
        "on_datasource_interval:funding|BTCUSDT:funding|BTCUSDT=[6]",
        "update:BTC/USDT@" + minute(5),
    };
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + std::min(entries.size(), expected.size())),
              expected);
    EXPECT_TRUE(capture->logged({.message = "[Runtime] retrieving requested 2 historical data."}));
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .message = "datasource interval callback timed out! (on_datasource_interval)"}),
              1u);
    EXPECT_EQ(h.market_data->journal.entries().front(), "candles:2:none:" + candles);
}

// A copy-trading server one of whose followers fills as the server ends (a stopped follower's close, filling while
// it winds down at the run's end), and that serves until it is stopped.
class ServerWithALastFill final : public CopyTradeServer {
public:
    Awaitable<CopyTradeFeed> subscribe_copy_trade_updates() override {
        co_return CopyTradeFeed{updates_.subscribe(), std::make_shared<CopyTradeDrops>()};
    }
    Awaitable<RuntimeResult<void>> listen() override { co_return RuntimeResult<void>{}; }
    Awaitable<RuntimeResult<void>> start_server() override {
        co_await platform::async::StopToken().wait();
        co_return RuntimeResult<void>{};
    }
    Awaitable<RuntimeResult<void>> following_thread() override {
        co_await platform::async::StopToken().wait();
        co_return RuntimeResult<void>{};
    }
    Awaitable<void> close() override {
        sent = updates_.send(copy_trade::Trade{"u1", "ct-1", records::Trade{}}).has_value();
        co_return;
    }
    std::atomic<bool> sent{false};

private:
    platform::async::BroadcastSender<CopyTradeUpdate> updates_ = platform::async::broadcast<CopyTradeUpdate>(16).first;
};

// What a follower does as the copy-trading server ends reaches a receiver still, and is counted among the updates
// the run left to on_copy_trade_update, per follower.
TEST(LiveRun, WhatAFollowerDoesAsTheServerEndsIsCountedAmongTheUpdatesLeftUnhandled) {
    platform::log::ScopedCapture capture;
    Harness h;
    auto services = fake_services(h.trader, h.journal, h.market_data, h.configure);
    serve_leader_secret(services);
    auto server = std::make_shared<ServerWithALastFill>();
    services.copy_trade_server = [server](platform::async::Executor, BroadcastReceiver<LeaderEvent>,
                                          records::LiveStrategyParams, std::optional<std::string>,
                                          ExchangeTraderService) -> std::shared_ptr<CopyTradeServer> { return server; };
    LiveParams live;
    live.secret_id = "s-1";
    live.params.candle_topics = {kLiveCandles};
    auto made = run(Runtime::create(live, h.handler, services));
    ASSERT_TRUE(made) << made.error().message();
    auto running = start_in_background(**made);
    support::eventually(
        "the market data's calls", [&] { return h.market_data->journal.entries(); }, ::testing::Contains("connect:1"));
    (*made)->interrupt();
    EXPECT_TRUE(running.get());
    EXPECT_TRUE(server->sent.load());
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "The run ended with 1 copy-trade updates not handled by "
                                            "on_copy_trade_update: 1 of user \"u1\" (copy trade \"ct-1\")"}))
        << capture->report();
}

// What the trader publishes after the runtime was built and before its first `start` (a live order stream delivers
// from its subscription on) reaches that run's handlers, in order; a later run listens from its own start.
TEST(LiveRun, UpdatesPublishedBeforeTheFirstStartReachItsHandlers) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kLiveCandles] = {candle(minute(1))};
    auto runtime = h.build(live_run(1));
    for (const char* id : {"before-start-1", "before-start-2"}) {
        UnifiedOrderUpdate update;
        update.client_order_id = id;
        ASSERT_TRUE(h.trader->order_updates.send(update).has_value());
    }
    auto running = start_in_background(*runtime);
    h.sees("on_order_update:before-start-2");
    runtime->interrupt();
    EXPECT_TRUE(running.get());
    const auto entries = h.journal->entries();
    const auto first = std::ranges::find(entries, "on_order_update:before-start-1");
    EXPECT_LT(first, std::ranges::find(entries, "on_order_update:before-start-2"));
}

TEST(LiveRun, ACandleIsDeliveredOnceAndWindowsStayInOrder) {
    platform::log::ScopedCapture capture;
    Harness h;
    const PaperParams paper = live_run(3);
    const std::string& candles = kLiveCandles;
    // A history answer out of order, with a candle twice and the open candle: the window holds 1, 2, 3.
    h.market_data->candles[candles] = {candle(minute(1)), candle(minute(3)), candle(minute(2)), candle(minute(3)),
                                       candle(minute(4), "false")};
    auto runtime = h.build(paper);
    auto running = start_in_background(*runtime);

    // The warm-up's last candle again (as a service sends it on subscribing), a new one, the same again with an update
    // of an older one and that older one (as after a reconnection), then one after a gap.
    const std::vector<std::pair<int, std::string>> sent{{3, "true"},  {4, "false"}, {4, "true"}, {4, "true"},
                                                        {2, "false"}, {3, "true"},  {6, "true"}, {7, "false"}};
    for (const auto& [start, confirm] : sent) h.market_data->push(candles, candle(minute(start), confirm));
    h.sees("update:BTC/USDT@" + minute(7));
    runtime->interrupt();
    EXPECT_TRUE(running.get());

    const std::string key = "candles-1m-BTC/USDT-bybit";
    EXPECT_EQ(
        h.journal->entries(),
        (std::vector<std::string>{
            "init",
            "on_init",
            "update:BTC/USDT@" + minute(3),
            "update:BTC/USDT@" + minute(4),
            "update:BTC/USDT@" + minute(4),
            "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[" + minute(2) + "," + minute(3) + "," + minute(4) + "]",
            "update:BTC/USDT@" + minute(6),
            "on_candle_closed:" + key + ":BTC/USDT:" + key + "=[" + minute(3) + "," + minute(4) + "," + minute(6) + "]",
            "update:BTC/USDT@" + minute(7),
        }));
    EXPECT_EQ(capture->count({.level = Level::Debug, .contains = "is not delivered again"}), 4u) << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Debug,
                                 .message = "A candle of " + candles + " starting at " + minute(2) +
                                            " is not delivered again: the last one delivered "
                                            "starts at " +
                                            minute(4)}))
        << capture->report();
    // The candle the stream never sent is said, once.
    EXPECT_EQ(capture->count({.level = Level::Warn, .contains = "did not send"}), 1u) << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "[Runtime] The stream did not send 1 candle of candles-1m-BTC/USDT-bybit "
                                            "from 1970-01-01T00:05:00Z to before 1970-01-01T00:06:00Z (the service "
                                            "sent none, and not in the history asked again): the run goes on without "
                                            "it"}))
        << capture->report();
    // A live run's warm-up only precedes the stream: what it left out is said at INFO.
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[Runtime] Left out 2 rows of the history of candles-1m-BTC/USDT-bybit for "
                                            "the warm-up: 1 repeating an earlier candle's start, 1 update of the open "
                                            "candle (\"confirm\": \"false\")"}))
        << capture->report();
}

// The service's error message on the stream (a topic it refuses) ends the run with that message, where the run used
// to go on without the topic; the channel's close is said at INFO, the failure being the run's result.
TEST(LiveRun, ATopicTheServiceRefusesEndsTheRunNamingIt) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kLiveCandles] = {candle(minute(1))};
    auto runtime = h.build(live_run(1));
    auto running = start_in_background(*runtime);
    h.market_data->push("invalid_topic", {{"_error", "Invalid topic: candles-1m-BTC/USDT-bybit|Normalized"}});
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    const auto result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "The market-data service refused the run's stream: Invalid topic: candles-1m-BTC/USDT-bybit|Normalized; "
              "a live run does not go on without a topic it was given");
    EXPECT_FALSE(capture->logged({.contains = "Fatal failure unable to find topic"}));
    EXPECT_TRUE(
        capture->logged({.level = Level::Info, .message = "Strategy request channel closed, shutting down..."}));
    EXPECT_FALSE(
        capture->logged({.level = Level::Warn, .message = "Strategy request channel closed, shutting down..."}));
}

// A run that reaches its end unstopped closes its request channel without a warning.
TEST(RuntimeStart, ACleanEndClosesTheRequestChannelAtInfo) {
    platform::log::ScopedCapture capture;
    Harness h;
    h.market_data->candles[kCandles] = {candle(std::to_string(kStart))};
    h.market_data->data[kData] = {};
    auto runtime = h.build(backtest_params());
    const auto result = run(runtime->start());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .message = "Strategy request channel closed, shutting down..."}))
        << capture->report();
}

}  // namespace
}  // namespace runtime_runtime_start_test
}  // namespace kestrelon::runtime
