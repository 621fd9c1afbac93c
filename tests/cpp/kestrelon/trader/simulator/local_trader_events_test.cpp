// What the local trader publishes: order updates and trades to every subscriber taken before them, active-order
// lists at their interval, and no market updates; its tasks end with it.

#include "kestrelon/trader/simulator/local_trader_fixture.h"
#include "platform/async/time.h"

namespace kestrelon::trader::testing {
namespace trader_local_trader_events_test {
namespace {

constexpr auto Buy = OrderSide::Buy;

template <class T>
using Receiver = EventReceiver<T>;

// The next value, or none when nothing arrives within `limit`.
template <class T>
std::optional<T> next(Receiver<T>& rx, std::chrono::milliseconds limit = 2s) {
    // Two layers come back: the outer one is empty when the time ran out, the inner one when the
    // channel closed. Both end as none here, so a test that must tell them apart calls timeout
    // itself.
    auto got = run(platform::async::timeout(limit, rx.recv()));
    if (!got || !*got) return std::nullopt;
    return std::move(**got);
}

using Events = LocalTraderTest;

// One market order gives two updates, first the booking with nothing filled and then the fill of 2
// with 0 remaining, and each receiver gets both.
TEST_F(Events, MarketOrderPublishesPlacementThenFillToEverySubscriber) {
    make();
    // The volume of 10 lets the order of 2 fill inside place(); with volume 0 it would stay booked
    // and no second update would come.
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
        // Updates carry an empty exchange id, unlike the answer to a cancel, which says
        // "BACKTESTING".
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
    // Taken between the two orders, so the first update it sees must belong to "late".
    auto updates = *run(trader->subscribe_order_update());
    auto market_updates = *run(trader->subscribe_market_update());
    place(market("late", Buy, 1, 100));
    auto first = next(updates);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->client_order_id, "late");
    // A passing run waits out the whole limit, hence 50ms and not the default 2s.
    EXPECT_FALSE(next(market_updates, 50ms));
}

TEST_F(Events, OnTheCandlesClockActiveOrdersComeAtEachBoundaryOfTheCandlesTime) {
    struct Case {
        std::uint64_t interval;  // minutes
        std::vector<int> minutes;
        // One entry for each list received, so two lists on one candle would show its minute
        // twice.
        std::vector<int> lists_at;
    };
    // With interval 2 the boundaries are 0, 2, 4, 6 and 8: minute 7 has passed three of them yet
    // brings one list, and the next is due at 8, not at 9.
    const std::vector<Case> cases{
        {1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 3, 6}},
        // A gap past several boundaries brings one list; the count goes on from the boundaries of the first candle.
        {2, {0, 1, 7, 8, 9}, {0, 7, 8}},
        // A replay that starts over starts the count again.
        {5, {0, 4, 5, 0, 3, 5}, {0, 5, 0, 5}},
        // A period beyond the time's range: only the first candle's list.
        {200'000'000, {0, 1, 60}, {0}},
        {std::numeric_limits<std::uint64_t>::max(), {0, 1}, {0}},
    };
    for (const Case& c : cases) {
        // Built here because make() leaves the interval at 1.
        auto params = backtest_params();
        params.active_order_interval = c.interval;
        auto made = run(LocalTrader::create(params, symbol_info_from_table({{btc, btc_info()}})));
        ASSERT_TRUE(made.has_value());
        trader = std::move(*made);
        // Subscribed before the first candle, whose own list is part of what is expected.
        auto events = *trader->subscribe_in_order();
        std::vector<int> lists_at;
        for (int minute : c.minutes) {
            feed(candle(minute, 99, 101, 100, 10));
            // Emptied after each candle without waiting, which ties every list to the minute that
            // brought it.
            while (auto event = events.try_recv()) {
                if (std::holds_alternative<ActiveOrderList>(*event)) lists_at.push_back(minute);
            }
        }
        EXPECT_EQ(lists_at, c.lists_at) << "interval " << c.interval;
    }
}

TEST_F(Events, OnTheCandlesClockTheListIsTakenBeforeTheCandleFillsAnything) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(limit("rest", Buy, 1, 95));
    // Placing an order does not enter it in the active list, so the test does. It shares the id
    // "rest" because a full fill removes that entry: a list taken after the fill would be empty.
    trader->state_mut().active_orders->push(ActiveOrder::create(1, 95.0, std::nullopt, Buy, "rest"));
    // Subscribing only now keeps the first candle's list and the placement update out of what is
    // seen.
    auto events = *trader->subscribe_in_order();
    feed(candle(1, 94, 101, 100, 10));  // fills the limit order
    std::vector<std::string> seen;
    while (auto event = events.try_recv()) {
        if (auto* list = std::get_if<ActiveOrderList>(&*event)) {
            ASSERT_EQ(list->size(), 1u);
            seen.push_back("list " + list->front().client_order_id);
        } else if (std::holds_alternative<Trade>(*event)) {
            seen.push_back("trade");
        }
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "list rest");
    EXPECT_EQ(seen.back(), "trade");
}

TEST_F(Events, OnTheWallClockActiveOrdersArePublishedAtTheirInterval) {
    LocalTraderOptions options;
    options.active_order_clock = ActiveOrderClock::Wall;
    // This period drives the lists on the wall clock. No candle is fed, so they can come only from
    // the timer.
    options.active_order_period = 20ms;
    make(1000, options);
    trader->state_mut().active_orders->push(ActiveOrder::create(1, 110.0, std::nullopt, Buy, "a"));
    auto lists = *run(trader->subscribe_active_order_interval());
    auto first = next(lists);
    auto second = next(lists);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->front().client_order_id, "a");
}

TEST_F(Events, SubscriptionsCloseWhenTheTraderIsGone) {
    LocalTraderOptions options;
    options.active_order_clock = ActiveOrderClock::Wall;
    options.active_order_period = 20ms;
    make(1000, options);
    auto updates = *run(trader->subscribe_order_update());
    auto lists = *run(trader->subscribe_active_order_interval());
    // The fixture holds the only handle, so this destroys the trader while both receivers live on.
    trader.reset();
    auto closed = run(platform::async::timeout(2s, updates.recv()));
    ASSERT_TRUE(closed.has_value());
    // The wait finished in time but brought no value, which means closed and not merely silent.
    EXPECT_FALSE(closed->has_value());
    // The active-order task ended with the trader: its channel closes after what it already held.
    for (int i = 0; i < 1000; ++i) {
        auto got = run(platform::async::timeout(2s, lists.recv()));
        ASSERT_TRUE(got.has_value()) << "still publishing";
        // An empty result is the closed channel. Lists queued before the reset may come first, and
        // the loop's bound stops a channel that never closes.
        if (!*got) return;
    }
    FAIL() << "the active-order list kept coming";
}

}  // namespace
}  // namespace trader_local_trader_events_test
}  // namespace kestrelon::trader::testing
