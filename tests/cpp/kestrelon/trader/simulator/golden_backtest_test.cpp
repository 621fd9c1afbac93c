// Golden backtests of the local trader: each balance below is worked out by hand from the fills (initial
// capital 1000, no fees). With no position and no order left, the balance is the capital plus the realised
// profit and loss.

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/trader/simulator/local_trader_fixture.h"

namespace kestrelon::trader::testing {
namespace trader_golden_backtest_test {
namespace {

constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;

using Golden = LocalTraderTest;

TEST_F(Golden, OneWayLongWithPartialCloses) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(market("open", Buy, 2, 100));
    EXPECT_DOUBLE_EQ(balance(), 800);  // 2 x 100 held in the position
    EXPECT_EQ(position().long_, (PositionData{2, 100}));

    feed(candle(1, 109, 111, 110, 10));
    place(market("close-1", Sell, 1, 110, true));
    EXPECT_DOUBLE_EQ(balance(), 910);  // margin 100 + profit 10 of the closed unit only
    EXPECT_EQ(position().long_, (PositionData{1, 100}));

    feed(candle(2, 119, 121, 120, 10));
    place(market("close-2", Sell, 1, 120, true));
    EXPECT_DOUBLE_EQ(balance(), 1030);  // 1000 + 10 + 20
    EXPECT_EQ(position().long_.quantity, 0);
    EXPECT_TRUE(pool().empty());
    ASSERT_EQ(history().size(), 3u);
    EXPECT_EQ(history()[1].trade_type, TradeType::Close);
}

TEST_F(Golden, OneWayShortThatFlipsLong) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(market("short", Sell, 2, 100));
    EXPECT_DOUBLE_EQ(balance(), 800);

    feed(candle(1, 89, 91, 90, 10));
    place(market("cover", Buy, 1, 90, true));
    EXPECT_DOUBLE_EQ(balance(), 910);  // margin 100 + profit 10

    // 3 against a short of 1: one closes (100 + 20), two open at 80.
    feed(candle(2, 79, 81, 80, 10));
    place(market("flip", Buy, 3, 80));
    EXPECT_DOUBLE_EQ(balance(), 870);
    EXPECT_EQ(position().long_, (PositionData{2, 80}));
    EXPECT_EQ(position().short_, (PositionData{0, 0}));

    feed(candle(3, 84, 86, 85, 10));
    place(market("exit", Sell, 2, 85, true));
    EXPECT_DOUBLE_EQ(balance(), 1040);  // 1000 + 10 + 20 + 10
    EXPECT_TRUE(pool().empty());
}

TEST_F(Golden, HedgeModeReservesOnOpeningAndCreditsOnClosing) {
    make(1000.0, {}, /*hedge=*/true);
    feed(candle(0, 99, 101, 100, 10));
    place(market("long", Buy, 1, 100));
    place(market("short", Sell, 1, 100));
    EXPECT_DOUBLE_EQ(balance(), 800);
    EXPECT_EQ(position(), (Position{{1, 100}, {1, 100}}));

    // Reduce-only orders larger than their leg are refused and change nothing.
    EXPECT_EQ(place_error(market("too-big", Sell, 2, 100, true)),
              "Invalid reduce-only order. Order may increase position size");
    EXPECT_DOUBLE_EQ(balance(), 800);

    feed(candle(1, 109, 111, 110, 10));
    place(market("close-long", Sell, 1, 110, true));
    EXPECT_DOUBLE_EQ(balance(), 910);

    feed(candle(2, 89, 91, 90, 10));
    place(market("close-short", Buy, 1, 90, true));
    EXPECT_DOUBLE_EQ(balance(), 1020);  // 1000 + 10 + 10
    EXPECT_EQ(position().long_.quantity, 0);
    EXPECT_EQ(position().short_.quantity, 0);
    EXPECT_TRUE(pool().empty());
}

TEST_F(Golden, PartialFillsThenCancelGiveBackTheUnfilledReservation) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(limit("bid", Buy, 1, 95));
    EXPECT_DOUBLE_EQ(balance(), 905);

    feed(candle(1, 94, 99, 96, 0.4));
    feed(candle(2, 94, 99, 96, 0.4));
    const OrderPoolState& entry = pool().at("bid");
    EXPECT_EQ(entry.stage, OrderPoolStage::OpenPartiallyFilled);
    ASSERT_EQ(entry.trades.size(), 2u);  // by increment
    EXPECT_DOUBLE_EQ(entry.trades[1].quantity, 0.4);
    EXPECT_EQ(entry.trades[1].entry_time, start + 2min);  // the candle that filled it
    EXPECT_DOUBLE_EQ(balance(), 905);

    ASSERT_TRUE(run(trader->cancel_order({btc, ClientOrderId("bid"), std::nullopt})).has_value());
    EXPECT_DOUBLE_EQ(balance(), 924);  // 1000 - 0.8 x 95
    EXPECT_EQ(position().long_, (PositionData{0.8, 95}));

    feed(candle(3, 99, 101, 100, 10));
    place(market("exit", Sell, 0.8, 100, true));
    EXPECT_DOUBLE_EQ(balance(), 1004);  // 1000 + 0.8 x 5
}

TEST_F(Golden, TakeProfitFillEndsItsStopLoss) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(with_exits(market("entry", Buy, 1, 100), 110.0, 95.0));
    EXPECT_DOUBLE_EQ(balance(), 900);
    EXPECT_EQ(pool().size(), 2u);  // the exits of the filled entry
    EXPECT_EQ(waiting_stops(), 1u);

    feed(candle(1, 105, 111, 108, 10));
    EXPECT_DOUBLE_EQ(balance(), 1010);
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(position().long_.quantity, 0);

    feed(candle(2, 90, 99, 92, 10));  // the old stop price: nothing left to trigger
    EXPECT_DOUBLE_EQ(balance(), 1010);
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(Golden, StopLossFillEndsItsTakeProfit) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(with_exits(market("entry", Buy, 1, 100), 110.0, 95.0));

    feed(candle(1, 94, 99, 96, 10));
    EXPECT_DOUBLE_EQ(balance(), 995);  // sold at the trigger price
    EXPECT_TRUE(pool().empty());
    ASSERT_EQ(history().size(), 2u);
    EXPECT_DOUBLE_EQ(history()[1].entry_price, 95);
}

// A candle that reaches both exits of a long (its low under the stop-loss, its high over the take-profit) is read
// as the worse case: the stops are walked before the resting orders, so the stop-loss fills at its trigger and the
// take-profit is cancelled, in either position mode.
TEST_F(Golden, ACandleReachingBothExitsFillsTheStopLossAndCancelsTheTakeProfit) {
    for (const bool hedge : {false, true}) {
        SCOPED_TRACE(hedge ? "hedge mode" : "one-way mode");
        make(1000.0, {}, hedge);
        auto events = trader->subscribe_in_order();
        ASSERT_TRUE(events.has_value());
        feed(candle(0, 99, 101, 100, 10));
        place(with_exits(market("entry", Buy, 1, 100), 110.0, 90.0));
        ASSERT_EQ(pool().size(), 2u);

        feed(candle(1, 89, 111, 100, 10));  // open 100, high 111, low 89, close 100
        // Each exit by the kind it was booked as, and what its last update said: how much it filled, and its end.
        std::map<std::string, std::string> kind_of;
        std::map<std::string, std::string> last;
        while (auto event = events->try_recv()) {
            const auto* update = std::get_if<zq_core::domain::UnifiedOrderUpdate>(&*event);
            if (update == nullptr || update->client_order_id == "entry") continue;
            kind_of.try_emplace(update->client_order_id, zq_core::domain::name(update->order_type.kind));
            last[update->client_order_id] =
                "filled " + platform::text::float_display(update->filled_size) +
                (update->status == zq_core::domain::OrderStatus::Cancelled ? ", cancelled" : "");
        }
        std::map<std::string, std::string> exits;
        for (const auto& [id, kind] : kind_of) exits[kind == "Limit" ? "take-profit" : "stop-loss"] = last[id];
        EXPECT_EQ(exits, (std::map<std::string, std::string>{{"stop-loss", "filled 1"},
                                                             {"take-profit", "filled 0, cancelled"}}))
            << "a candle reaching both exits must fill the stop-loss and cancel the take-profit";
        ASSERT_EQ(history().size(), 2u);
        EXPECT_DOUBLE_EQ(history()[1].entry_price, 90) << "the stop-loss fills at its trigger, not the take-profit";
        EXPECT_DOUBLE_EQ(balance(), 990);
        EXPECT_TRUE(pool().empty());
    }
}

TEST_F(Golden, BacktestStrategyOpenWithTakeProfitAndStopLoss) {
    make();
    strategy::BacktestStrategy strategy(trader, backtest_params());
    feed(candle(0, 99, 101, 100, 10));
    auto opened = run(strategy.open(Buy, 1, std::nullopt, 110.0, 95.0, btc));
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_DOUBLE_EQ(balance(), 900);
    EXPECT_EQ(pool().size(), 2u);  // take-profit and stop-loss wait

    feed(candle(1, 104, 112, 111, 10));
    EXPECT_DOUBLE_EQ(balance(), 1010);
    EXPECT_TRUE(pool().empty());
}

}  // namespace
}  // namespace trader_golden_backtest_test
}  // namespace kestrelon::trader::testing
