// The trader loops and the copy-trade loop: how they deliver events and how they end.

#include <gtest/gtest.h>

#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/runtime.h"
#include "platform/log/capture_sink.h"
#include "runtime_harness.h"

namespace kestrelon::runtime {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using namespace testing;

TEST(TraderLoops, ReceiveFailuresEndTheRunWithTheirText) {
    {
        // A receiver that missed 3 trades.
        platform::log::ScopedCapture capture;
        auto [tx, rx] = platform::async::broadcast<records::Trade>(2);
        for (int i = 0; i < 5; ++i) (void)tx.send(records::Trade{});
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
    h.handler->init_delay = 50ms;
    h.trader->gives_order = false;  // its events travel the trader loops
    auto runtime = h.build(backtest_params());
    auto running = start_in_background(*runtime);
    ASSERT_TRUE(eventually([&] { return h.journal->contains("on_init"); }));
    h.trader->order_updates = trader::EventSender<UnifiedOrderUpdate>(
        platform::async::broadcast<UnifiedOrderUpdate>(1).first, h.trader->in_order);  // the old sender goes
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
    ASSERT_TRUE(eventually([&] { return h.journal->contains("on_init"); }));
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
    auto [tx, rx] = platform::async::broadcast<UnifiedOrderUpdate>(8);
    UnifiedOrderUpdate update;
    update.client_order_id = "c1";
    (void)tx.send(update);
    auto loop = [](BroadcastReceiver<UnifiedOrderUpdate> rx, RuntimeHandlerHandle handler,
                   SendStrategyRequest send) -> Awaitable<RuntimeResult<void>> {
        auto running = order_update_loop(std::move(rx), handler, send, LoopFlavor::Live, true);
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        if (!limited) co_return RuntimeResult<void>{};
        co_return std::move(*limited);
    };
    EXPECT_TRUE(run(loop(std::move(rx), handler, send)));
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"handle_order_update:c1", "on_order_update:c1"}));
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
        auto running = copy_trade_loop(std::move(rx), handler, nullptr);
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

TEST(CopyTradeLoop, ALagIsLoggedAndTheLoopGoesOn) {
    platform::log::ScopedCapture capture;
    auto journal = std::make_shared<Journal>();
    auto handler = std::make_shared<FakeHandler>(journal);
    auto [tx, rx] = platform::async::broadcast<CopyTradeUpdate>(2);
    for (int i = 0; i < 5; ++i) (void)tx.send(copy_trade::Trade{"U" + std::to_string(i), "C", records::Trade{}});
    auto loop = [](BroadcastReceiver<CopyTradeUpdate> rx, RuntimeHandlerHandle handler) -> Awaitable<bool> {
        auto running = copy_trade_loop(std::move(rx), handler, nullptr);
        auto limited = co_await platform::async::timeout(300ms, std::move(running));
        co_return !limited.has_value();
    };
    EXPECT_TRUE(run(loop(std::move(rx), handler)));
    EXPECT_TRUE(capture->logged(
        {.level = Level::Error, .message = "Could not receive CopyTradeUpdate from server: Lagged(3)"}));
    EXPECT_TRUE(capture->logged({.contains = "user_id: \"U3\""}));
    EXPECT_TRUE(capture->logged({.contains = "user_id: \"U4\""}));
}

}  // namespace
}  // namespace kestrelon::runtime
