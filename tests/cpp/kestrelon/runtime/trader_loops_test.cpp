// The trader loops and the copy-trade loop: how they deliver events and how they end.

#include <gtest/gtest.h>

#include <algorithm>

#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/push_lag.h"
#include "kestrelon/runtime/runtime.h"
#include "kestrelon/server/copy_trade_channel.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace runtime_trader_loops_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

TEST(TraderLoops, AClosedChannelEndsTheRunWithItsText) {
    // A closed channel, in a whole run: the trader's senders go.
    Harness h;
    h.market_data->candles[kCandles] = {};
    h.market_data->data[kData] = {};
    h.handler->init_delay = 50ms;
    h.trader->gives_order = false;  // its events travel the trader loops
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    support::eventually(
        "the calls", [&] { return h.journal->entries(); }, ::testing::Contains("on_init"));
    h.trader->order_updates = trader::EventSender<UnifiedOrderUpdate>(1, h.trader->in_order);  // the old sender goes
    auto result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "Channel for order updates from exchange had been closed unexpectedly: channel closed");
}

TEST(TraderLoops, EventsPublishedDuringOnInitReachTheHandlers) {
    Harness h;
    h.handler->init_delay = 100ms;
    h.handler->trade_error = "An error occurred while calling Python's `on_trade` handler: nope";
    h.market_data->candles[kCandles] = {};
    h.market_data->data[kData] = {};
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    support::eventually(
        "the calls", [&] { return h.journal->entries(); }, ::testing::Contains("on_init"));
    (void)h.trader->trades.send(records::Trade{2.0});
    auto result = running.get();
    ASSERT_FALSE(result);  // the handler's error ends the run unchanged
    EXPECT_EQ(result.error().message(), *h.handler->trade_error);
    EXPECT_TRUE(h.journal->contains("on_trade:2.000000"));
}

TEST(TraderLoops, LiveOrderUpdatesGoToTheStrategyFirst) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto channels = StrategyChannels::create();
    auto send = std::make_shared<const StrategyRequestSender>(channels.request_tx, 300ms);
    auto [shutdown_tx, shutdown_rx] = platform::async::bounded_queue<std::monostate>(1);
    platform::async::spawn(platform::async::runtime().executor(),
                           strategy_request_task(std::move(channels.request_rx),
                                                 std::make_shared<StrategySeat>(std::make_unique<FakeStrategy>(
                                                     std::make_shared<FakeTrader>(), journal)),
                                                 shutdown_tx),
                           "strategy");
    auto handler = std::make_shared<FakeHandler>(journal);
    trader::EventChannel<UnifiedOrderUpdate> updates(8);
    auto rx = updates.subscribe();
    UnifiedOrderUpdate update;
    // A take-profit's or stop-loss's own life cycle fills nothing: it reaches neither the strategy nor the handler.
    for (const auto status : {zq_core::domain::OrderStatus::Untriggered, zq_core::domain::OrderStatus::Deactivated}) {
        update.status = status;
        update.client_order_id = "exit";
        (void)updates.send(update);
    }
    update.status = zq_core::domain::OrderStatus::Created;
    update.client_order_id = "c1";
    (void)updates.send(update);
    auto loop = [](trader::EventReceiver<UnifiedOrderUpdate> rx, RuntimeHandlerHandle handler,
                   SendStrategyRequest send) -> Awaitable<RuntimeResult<void>> {
        auto running = order_update_loop(rx, handler, send, LoopFlavor::Live, true);
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        if (!limited) co_return RuntimeResult<void>{};
        co_return std::move(*limited);
    };
    EXPECT_TRUE(run(loop(std::move(rx), handler, send)));
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"handle_order_update:c1", "on_order_update:c1"}));
    EXPECT_EQ(capture->count({.level = Level::Debug, .contains = "not handed to on_order_update"}), 2u)
        << capture->report();
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
}

// A Live run's order-update loop whose strategy books each fill's trade while it handles the update (as the exchange
// trader does), on the strategy-request task; the handler's delays are the test's to set before `start`.
struct LiveFills {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    trader::EventChannel<UnifiedOrderUpdate> updates{4};
    trader::EventChannel<records::Trade> trades{4};
    SendStrategyRequest send;
    platform::async::QueueReceiver<std::monostate> shutdown;
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(journal);
    std::shared_ptr<FillTurn> turn = std::make_shared<FillTurn>(FillTurn{trades.subscribe()});
    trader::EventReceiver<UnifiedOrderUpdate> receiver = updates.subscribe();
    platform::async::TaskHandle order_loop;

    LiveFills() : shutdown(serve()) {}

    void start() {
        order_loop = platform::async::spawn_owned(
            platform::async::runtime().executor(),
            order_update_loop(receiver, handler, send, LoopFlavor::Live, true, 10s, turn), "updates");
    }

    // Nothing of the run outlives the test: the loop ends, then the strategy's task with its last sender.
    void end() {
        order_loop.abort();
        run(order_loop.join());
        send.reset();
        EXPECT_TRUE(run(shutdown.recv()).has_value());
    }

private:
    platform::async::QueueReceiver<std::monostate> serve() {
        auto strategy = std::make_unique<FakeStrategy>(std::make_shared<FakeTrader>(), journal);
        strategy->on_handle_order_update = [trades = trades](const UnifiedOrderUpdate& fill) {
            (void)trades.send(records::Trade{fill.filled_size});
        };
        auto channels = StrategyChannels::create();
        send = std::make_shared<const StrategyRequestSender>(std::move(channels.request_tx), 10s);
        auto [shutdown_tx, shutdown_rx] = platform::async::bounded_queue<std::monostate>(1);
        platform::async::spawn(
            platform::async::runtime().executor(),
            strategy_request_task(std::move(channels.request_rx), std::make_shared<StrategySeat>(std::move(strategy)),
                                  std::move(shutdown_tx)),
            "strategy");
        return std::move(shutdown_rx);
    }
};

// A Live run's fills: the strategy books each fill's trade while it handles the update (as the exchange trader
// does), and the handlers are slow. A burst ten times the channels' capacity arrives whole, each fill's trade reaching
// `on_trade` before its update reaches `on_order_update` (recorded as the handler returns), as a backtest tells a
// fill, and both before the next update is booked.
TEST(TraderLoops, ABurstOfFillsArrivesWholeEachTradeBeforeItsUpdate) {
    platform::log::ScopedCapture capture;
    constexpr int kFills = 40;
    LiveFills live;
    live.handler->order_update_delay = 2ms;
    live.handler->trade_delay = 1ms;
    live.start();
    const auto& journal = live.journal;

    auto burst = [](trader::EventChannel<UnifiedOrderUpdate> updates) -> Awaitable<void> {
        for (int i = 1; i <= kFills; ++i) {
            UnifiedOrderUpdate fill;
            fill.client_order_id = "c" + std::to_string(i);
            fill.filled_size = i;
            auto sending = updates.wait_and_send(std::move(fill));  // waits while four are held
            auto sent = co_await std::move(sending);
            EXPECT_TRUE(sent.has_value());
        }
    };
    run(burst(live.updates));
    support::eventually(
        "the count of calls", [&] { return journal->entries().size(); }, static_cast<std::size_t>(3 * kFills));

    const auto entries = journal->entries();
    const auto at = [&](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    for (int i = 1; i <= kFills; ++i) {
        const auto update = at("on_order_update:c" + std::to_string(i));
        const auto booked = at("on_trade:" + std::to_string(static_cast<double>(i)));
        ASSERT_LT(update, static_cast<long>(entries.size())) << i;
        ASSERT_LT(booked, static_cast<long>(entries.size())) << i;
        EXPECT_LT(booked, update) << "fill " << i;
        if (i > 1) {
            EXPECT_LT(at("on_order_update:c" + std::to_string(i - 1)), booked);
        }
        // The next fill is booked once this update's handler has returned: what on_trade reads counts none after it.
        if (i < kFills) {
            EXPECT_LT(update, at("handle_order_update:c" + std::to_string(i + 1))) << "fill " << i;
        }
    }
    EXPECT_FALSE(capture->logged({.level = Level::Error})) << capture->report();
    live.end();
}

// A Live run stops while a fill's `on_trade` runs: the loop ends there, the fill's telling does not, and once the run
// has waited for it the fill's update has reached `on_order_update` too.
TEST(TraderLoops, AStopDuringAFillsTradeStillTellsItsUpdate) {
    LiveFills live;
    live.handler->trade_delay = 100ms;
    live.start();
    UnifiedOrderUpdate fill;
    fill.client_order_id = "c1";
    fill.filled_size = 1;
    ASSERT_TRUE(live.updates.send(fill));
    support::eventually(
        "the count of trades begun", [&] { return live.handler->trades_begun.load(); }, 1);
    live.order_loop.abort();  // the stop
    run(live.order_loop.join());
    live.send->stop();
    run(finish_telling(live.turn));
    EXPECT_EQ(
        live.journal->entries(),
        (std::vector<std::string>{"handle_order_update:c1", "on_trade:" + std::to_string(1.0), "on_order_update:c1"}));
    live.end();
}

TEST(CopyTradeLoop, HandlerErrorsAreLoggedAndAClosedChannelIdlesTheLoop) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto handler = std::make_shared<FakeHandler>(journal);
    handler->copy_trade_error = "raised";
    auto [tx, rx] = platform::async::broadcast<CopyTradeUpdate>(8);
    (void)tx.send(copy_trade::Trade{"U", "C", records::Trade{}});
    (void)tx.send(copy_trade::Trade{"U", "C", records::Trade{}});
    { auto gone = std::move(tx); }
    // The server's end does not end the run: the loop logs it and idles (cut short here after a while).
    auto loop = [](BroadcastReceiver<CopyTradeUpdate> rx, RuntimeHandlerHandle handler) -> Awaitable<bool> {
        CopyTradeFeed feed{std::move(rx), std::make_shared<CopyTradeDrops>()};
        auto running = copy_trade_loop(feed, handler, nullptr);
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        co_return !limited.has_value();
    };
    EXPECT_TRUE(run(loop(std::move(rx), handler))) << "the loop ended with the channel";
    EXPECT_EQ(capture->count({.level = Level::Error, .message = "Failed to process `on_copy_trade_update`: raised"}),
              2u);
    EXPECT_TRUE(
        capture->logged({.level = Level::Error, .message = "Could not receive CopyTradeUpdate from server: Closed"}));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Info,
         .contains =
             "[COPY_TRADE] Received copy trade update: Trade { user_id: \"U\", copy_trade_id: \"C\", data: Trade {"}));
}

// Past the channel's capacity the oldest updates are dropped: the loop says how many of whose, and goes on.
TEST(CopyTradeLoop, ALagSaysWhoseUpdatesWereDroppedAndTheLoopGoesOn) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto handler = std::make_shared<FakeHandler>(journal);
    const server::CopyTradeChannel channel(2);
    auto feed = channel.subscribe();
    for (const char* user : {"U0", "U1", "U0", "U3", "U4"}) {
        ASSERT_TRUE(channel.send(copy_trade::Trade{user, "C", records::Trade{}}));
    }
    auto loop = [](CopyTradeFeed& feed, RuntimeHandlerHandle handler) -> Awaitable<bool> {
        auto running = copy_trade_loop(feed, handler, nullptr);
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        co_return !limited.has_value();
    };
    EXPECT_TRUE(run(loop(feed, handler)));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Error,
         .message = "Could not receive CopyTradeUpdate from server: Lagged(3): on_copy_trade_update fell more than 2 "
                    "updates behind, and the oldest were dropped: 2 of user \"U0\" (copy trade \"C\"), 1 of user "
                    "\"U1\" (copy trade \"C\")"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.contains = "user_id: \"U3\""}));
    EXPECT_TRUE(capture->logged({.contains = "user_id: \"U4\""}));
    // All taken: nothing is left at the end.
    report_unhandled_copy_trades(feed);
    EXPECT_FALSE(capture->logged({.level = Level::Warn, .contains = "The run ended with"}));
}

// What the run's end leaves of the followers' updates is said, per follower: those not handled, those dropped.
TEST(CopyTradeLoop, WhatIsLeftAtTheRunsEndIsSaid) {
    platform::log::ScopedCapture capture;
    const server::CopyTradeChannel channel(2);
    auto feed = channel.subscribe();
    for (const char* user : {"U0", "U1", "U2", "U2"}) {
        ASSERT_TRUE(channel.send(copy_trade::Trade{user, "C", records::Trade{}}));
    }
    report_unhandled_copy_trades(feed);
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "The run ended with 2 copy-trade updates not handled by "
                                            "on_copy_trade_update: 2 of user \"U2\" (copy trade \"C\")"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "The run ended with 2 copy-trade updates dropped unread: 1 of user \"U0\" "
                                            "(copy trade \"C\"), 1 of user \"U1\" (copy trade \"C\")"}))
        << capture->report();
}

// A run behind the exchange's pushes says so once it is more than 5 s behind, again each time that doubles (not for
// every update between), and once it has caught up, how far behind it was at most; then a new time behind is said
// anew.
TEST(TraderLoops, ARunBehindThePushesSaysHowFarAsItGrowsAndWhenItHasCaughtUp) {
    platform::log::ScopedCapture capture;
    PushLag lag;
    const auto pushed = PushLag::Clock::time_point{};
    const auto taken = [&](std::chrono::milliseconds behind) { lag.taken(pushed, pushed + behind, 7); };
    for (const auto behind : {100ms, 4900ms, 5100ms, 6000ms, 9000ms, 10300ms, 15000ms, 21000ms, 900ms, 6000ms}) {
        taken(behind);
    }
    std::vector<platform::log::CapturedEvent> warnings = capture->events();
    std::erase_if(warnings, [](const auto& event) { return event.level != Level::Warn; });
    ASSERT_EQ(warnings.size(), 4u) << capture->report();
    EXPECT_EQ(warnings[0].message,
              "The run is 5.1s behind the exchange's order pushes: on_order_update gets each order update that long "
              "after its push arrived, 7 more waiting (the handlers are slower than the pushes; the exchange holds "
              "what does not fit)");
    EXPECT_THAT(warnings[1].message, ::testing::StartsWith("The run is now 10.3s behind"));
    EXPECT_THAT(warnings[2].message, ::testing::StartsWith("The run is now 21.0s behind"));
    EXPECT_THAT(warnings[3].message, ::testing::StartsWith("The run is 6.0s behind"));
    EXPECT_EQ(capture->count({.level = Level::Info,
                              .contains = "The run has caught up with the exchange's order pushes (it was 21.0s "
                                          "behind at most)"}),
              1u)
        << capture->report();
    EXPECT_TRUE(lag.behind());
}

// What a live run did not deliver is said in one bounded line: counts, and the first ten orders by name.
TEST(TraderLoops, WhatALiveRunDidNotDeliverIsCountedAndTheFirstOrdersNamed) {
    platform::log::ScopedCapture capture;
    trader::UndeliveredUpdates left;
    report_undelivered(left);
    EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
    for (int i = 0; i < 12; ++i) {
        UnifiedOrderUpdate update;
        update.exchange_order_id = "o-" + std::to_string(i);
        update.fill_id = i % 2 == 0 ? "e-" + std::to_string(i) : "";
        left.add(update);
        left.add(update);  // its order's push besides
    }
    zq_core::domain::UnifiedFill fill;
    fill.exchange_order_id.value = "o-0";
    trader::UndeliveredUpdates queued;
    queued.add(fill);
    left.add(queued);
    report_undelivered(left);
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "The run stopped with 25 order updates (13 of them fills) of 12 orders: o-0, "
                                          "o-1, o-2, o-3, o-4, o-5, o-6, o-7, o-8, o-9 and 2 more received from the "
                                          "exchange and not delivered to on_order_update"}),
              1u)
        << capture->report();
}

}  // namespace
}  // namespace runtime_trader_loops_test
}  // namespace kestrelon::runtime
