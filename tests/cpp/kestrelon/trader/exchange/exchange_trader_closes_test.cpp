// A live strategy's closes over the exchange trader: the closing order asks at most what the position holds, and a
// reduce-only fill is booked up to it: neither ever opens the other side.

#include "exchange_trader_fixture.h"
#include "kestrelon/strategy/live_strategy.h"

namespace kestrelon::trader::exchange_trader_test {
namespace trader_exchange_trader_closes_test {
namespace {

using zq_core::domain::OrderSide;

const CurrencyPair kBtc("BTC", "USDT");

// An opening trade for the state's trade list: a Buy makes a long, a Sell a short. Every one has
// the same price, since these tests compare quantities.
records::Trade opened(OrderSide side, double quantity) {
    return records::Trade{quantity, side, 27000, {}, records::TradeType::Open};
}

TEST_F(ExchangeTraderTest, AClosingOrderAsksAtMostWhatThePositionHolds) {
    struct Case {
        std::string name;
        bool hedge;
        std::vector<records::Trade> held;
        OrderSide side;  // the position's side that is closed
        double quantity;
        std::optional<double> sent;  // the reduce-only order's quantity; none: nothing sent
    };
    // What is sent is the smaller of the quantity asked and that held on the named side: 5.0
    // against 0.01 sends 0.01, while 0.004 goes out unchanged. A short close against a long finds
    // nothing held and sends nothing. In hedge mode each side has its own limit, so the short
    // stops at 0.01 although the long holds 0.03.
    const std::vector<Case> cases = {
        {"more than the long held", false, {opened(OrderSide::Buy, 0.01)}, OrderSide::Buy, 5.0, 0.01},
        {"part of the long", false, {opened(OrderSide::Buy, 0.01)}, OrderSide::Buy, 0.004, 0.004},
        {"more than the short held", false, {opened(OrderSide::Sell, 0.02)}, OrderSide::Sell, 1.0, 0.02},
        {"the other side of a long", false, {opened(OrderSide::Buy, 0.01)}, OrderSide::Sell, 1.0, std::nullopt},
        {"more than the hedged long",
         true,
         {opened(OrderSide::Buy, 0.03), opened(OrderSide::Sell, 0.01)},
         OrderSide::Buy,
         1.0,
         0.03},
        {"more than the hedged short",
         true,
         {opened(OrderSide::Buy, 0.03), opened(OrderSide::Sell, 0.01)},
         OrderSide::Sell,
         1.0,
         0.01},
    };
    for (const auto& c : cases) {
        // The account's position indexes must agree with the hedge flag given to the trader's
        // parameters: 0 is Bybit's one-way position, 1 and 2 the two sides of a hedged one.
        fakes->position_indexes["BTCUSDT"] = c.hedge ? std::vector<std::uint8_t>{1, 2} : std::vector<std::uint8_t>{0};
        auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}, c.hedge));
        ASSERT_TRUE(trader) << c.name;
        // The position is written straight into the state, so no order has to be placed and filled
        // first.
        for (const auto& trade : c.held) trader->state_mut().trades[kBtc].push_back(trade);
        auto strategy = strategy::LiveStrategy::new_with_notification(trader, nullptr, {});
        // The fakes are shared by all rows; without this, orders recorded for an earlier row would
        // count in this one.
        fakes->placed.clear();
        ASSERT_TRUE(run(strategy->close(c.side, c.quantity, kBtc))) << c.name;
        // The close itself reports success even with nothing to close, so the empty list of orders
        // is what shows that none was sent.
        if (!c.sent) {
            EXPECT_TRUE(fakes->placed.empty()) << c.name;
            continue;
        }
        // Stops here on a wrong count, as the checks below read the first element.
        ASSERT_EQ(fakes->placed.size(), 1U) << c.name;
        EXPECT_EQ(fakes->placed[0].quantity, *c.sent) << c.name;
        // A long is closed by selling and a short by buying.
        EXPECT_EQ(fakes->placed[0].side, zq_core::domain::opposite(c.side)) << c.name;
        EXPECT_TRUE(fakes->placed[0].reduce_only) << c.name;
    }
}

// A sell of 5 meets a long of 0.01: booked whole it would leave a short of 4.99, so 0.01 is booked
// and the position ends flat.
TEST_F(ExchangeTraderTest, AReduceOnlyFillIsBookedUpToWhatThePositionHolds) {
    auto trader = built();
    ASSERT_TRUE(trader);
    trader->state_mut().trades[kBtc].push_back(opened(OrderSide::Buy, 0.01));
    UnifiedOrderUpdate fill = order_in("close-1", OrderStatus::Filled);
    fill.order_type = OrderType::market();
    fill.side = OrderSide::Sell;
    fill.size = 5.0;
    fill.filled_size = 5.0;
    fill.remain_size = 0;
    fill.is_reduce_only = true;
    ASSERT_TRUE(run(trader->handle_order_update(fill)));
    const auto flat = trader->position(kBtc);
    EXPECT_EQ(flat->long_.quantity, 0) << "flat, not short 4.99";
    EXPECT_EQ(flat->short_.quantity, 0) << "flat, not short 4.99";
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "The reduce-only fill of 5 of order client-close-1 is more than the 0.01 "
                                          "the position holds"}),
              1U)
        << capture->report();

    // An order that is not reduce-only turns the position as it fills.
    fill.exchange_order_id = "open-2";
    // The position is flat by now, so without the flag the whole 0.5 sold becomes a short.
    fill.is_reduce_only = false;
    // Both sizes change together and remain_size is still 0, so the update stays a complete fill.
    fill.size = fill.filled_size = 0.5;
    ASSERT_TRUE(run(trader->handle_order_update(fill)));
    EXPECT_EQ(trader->position(kBtc)->short_.quantity, 0.5);
}

}  // namespace
}  // namespace trader_exchange_trader_closes_test
}  // namespace kestrelon::trader::exchange_trader_test
