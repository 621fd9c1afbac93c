// What the local trader publishes: order updates and trades to every subscriber taken before them, active-order
// lists at their interval, and no market updates; its tasks end with it.

#include "kestrelon/trader/local_trader_fixture.h"
#include "platform/async/time.h"

namespace kestrelon::trader::testing {
namespace {

constexpr auto Buy = OrderSide::Buy;

template <class T>
using Receiver = platform::async::BroadcastReceiver<T>;

// The next value, or none when nothing arrives within `limit`.
template <class T>
std::optional<T> next(Receiver<T>& rx, std::chrono::milliseconds limit = 2s) {
    auto got = run(platform::async::timeout(limit, rx.recv()));
    // The outer optional is empty when the limit passes, the inner one when the channel is closed.
    // Both become none here, so a test that must tell the two apart awaits recv itself.
    if (!got || !*got) return std::nullopt;
    return std::move(**got);
}

using Events = LocalTraderTest;

TEST_F(Events, MarketOrderPublishesPlacementThenFillToEverySubscriber) {
    make();
    // Low 99, high 101, close 100, volume 10: an order for 2 finds enough volume to fill in one
    // go, so its placement is followed by a single fill.
    feed(candle(0, 99, 101, 100, 10));
    auto updates_a = *run(trader->subscribe_order_update());
    auto updates_b = *run(trader->subscribe_order_update());
    auto trades = *run(trader->subscribe_trade());
    place(market("m", Buy, 2, 100));

    for (auto* rx : {&updates_a, &updates_b}) {
        auto placed = next(*rx);
        auto filled = next(*rx);
        ASSERT_TRUE(placed && filled);
        EXPECT_EQ(placed->client_order_id, "m");
        EXPECT_EQ(placed->filled_size, 0);
        EXPECT_EQ(filled->filled_size, 2);
        EXPECT_EQ(filled->remain_size, 0);
        EXPECT_EQ(filled->exchange_order_id, "");
    }
    auto trade = next(trades);
    ASSERT_TRUE(trade);
    EXPECT_EQ(*trade, (Trade{2, Buy, 100, start, TradeType::Open}));
}

TEST_F(Events, LateSubscriberMissesEarlierEventsAndMarketUpdatesStaySilent) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(market("early", Buy, 1, 100));
    auto updates = *run(trader->subscribe_order_update());
    auto market_updates = *run(trader->subscribe_market_update());
    place(market("late", Buy, 1, 100));
    auto first = next(updates);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->client_order_id, "late");
    // Silence can be shown only by waiting out the whole limit, so this limit is short.
    EXPECT_FALSE(next(market_updates, 50ms));
}

TEST_F(Events, ActiveOrdersArePublishedAtTheirInterval) {
    LocalTraderOptions options;
    options.active_order_period = 20ms;
    make(1000, options);
    // Put straight into the trader's state, past order placement, so the lists read below do not
    // depend on any order event.
    trader->state_mut().active_orders->push(ActiveOrder::create(1, 110.0, std::nullopt, Buy, "a"));
    auto lists = *run(trader->subscribe_active_order_interval());
    auto first = next(lists);
    // A second list shows that publishing repeats rather than happening once per subscription.
    auto second = next(lists);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->front().client_order_id, "a");
}

TEST_F(Events, SubscriptionsCloseWhenTheTraderIsGone) {
    LocalTraderOptions options;
    options.active_order_period = 20ms;
    make(1000, options);
    auto updates = *run(trader->subscribe_order_update());
    auto lists = *run(trader->subscribe_active_order_interval());
    // Both receivers are still held at this point; dropping the pointer must end the trader and,
    // with it, the sending side of their channels.
    trader.reset();
    auto closed = run(platform::async::timeout(2s, updates.recv()));
    // A result within the limit that holds no value means closed. An empty outer result would mean
    // the channel was still open and silent.
    ASSERT_TRUE(closed.has_value());
    EXPECT_FALSE(closed->has_value());
    // The active-order task ended with the trader: its channel closes after what it already held.
    for (int i = 0; i < 1000; ++i) {
        // At one list per 20ms, a task that was still running would keep this loop busy for about
        // 20 seconds before it reached FAIL.
        auto got = run(platform::async::timeout(2s, lists.recv()));
        ASSERT_TRUE(got.has_value()) << "still publishing";
        if (!*got) return;
    }
    FAIL() << "the active-order list kept coming";
}

}  // namespace
}  // namespace kestrelon::trader::testing
