// Booking, triggering and filling each order type on the local trader, and the refusals on the way.

#include <cmath>
#include <limits>

#include "kestrelon/trader/simulator/local_trader_fixture.h"
#include "kestrelon/trader/simulator/order_execution.h"

namespace kestrelon::trader::testing {
namespace trader_local_trader_orders_test {
namespace {

constexpr auto Buy = OrderSide::Buy;
constexpr auto Sell = OrderSide::Sell;

using Orders = LocalTraderTest;

TEST_F(Orders, ConstructionPreparesEachSymbolOnce) {
    auto params = backtest_params(5000);
    params.candle_topics.push_back("candles-5m-BTC/USDT-bybit_linear");
    auto made = run(LocalTrader::create(params, symbol_info_from_table({{btc, btc_info()}})));
    ASSERT_TRUE(made.has_value());
    const auto& state = (*made)->state();
    EXPECT_EQ(state.symbols, std::vector<CurrencyPair>{btc});
    EXPECT_EQ(state.available_balances, (std::vector<ValueWithTime>{{5000, start}}));
    EXPECT_EQ(state.market.at(btc).current_time, start);
    EXPECT_EQ((*made)->permutations().size(), 1u);
    EXPECT_EQ(run((*made)->get_current_available_balance(CurrencyPair{"ETH", "USDT"})), 5000);
}

TEST_F(Orders, ConstructionFailures) {
    auto unknown = run(LocalTrader::create(backtest_params(), symbol_info_from_table({})));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "Failed to find symbol info for 'BTC/USDT'");

    auto live = run(LocalTrader::create(records::LiveStrategyParams{}, symbol_info_from_table({})));
    ASSERT_FALSE(live.has_value());
    EXPECT_EQ(live.error().message(), "Backtest must have start_date");
}

TEST_F(Orders, MarketOrderFillsAtOnceAndCutsToPrecision) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(market("m", Buy, 1.23456, 100.129));
    EXPECT_TRUE(pool().empty());
    ASSERT_EQ(history().size(), 1u);
    EXPECT_DOUBLE_EQ(history()[0].quantity, 1.234);
    EXPECT_DOUBLE_EQ(history()[0].entry_price, 100);  // a market order stands at the last price
    EXPECT_EQ(history()[0].entry_time, start);
    EXPECT_DOUBLE_EQ(balance(), 1000 - 123.4);
}

// A tick that is no power of ten: a limit books on a whole multiple of it, a price below it is refused, and a
// market order stands at the last price on the tick too.
TEST_F(Orders, PricesAreCutToAWholeMultipleOfTheTick) {
    auto info = btc_info();
    info.price_precision = 1;
    info.tick_size = 0.5;
    make(1'000'000.0, {}, false, info);
    feed(candle(0, 25990, 26010, 26000.3, 10));
    place(limit("off", Buy, 1, 26000.74));
    EXPECT_DOUBLE_EQ(pool().at("off").associated_order_param.price, 26000.5);
    EXPECT_EQ(place_error(limit("below", Buy, 1, 0.3)), "Order price 0.3 is below the price step of BTC/USDT (0.5)");
    place(market("m", Buy, 1, 0));
    ASSERT_EQ(history().size(), 1u);
    EXPECT_DOUBLE_EQ(history()[0].entry_price, 26000);  // the last close, 26000.3, on the tick
}

TEST_F(Orders, MarketOrderWithoutVolumeWaitsForTheNextCandle) {
    make();
    feed(candle(0, 99, 101, 100, 0));
    place(market("m", Buy, 1, 100));
    EXPECT_EQ(pool().at("m").stage, OrderPoolStage::OpenCreated);
    EXPECT_TRUE(history().empty());

    feed(candle(1, 104, 106, 105, 3));
    EXPECT_TRUE(pool().empty());
    ASSERT_EQ(history().size(), 1u);
    EXPECT_DOUBLE_EQ(history()[0].entry_price, 105);  // the open of the candle that fills it
    EXPECT_EQ(history()[0].entry_time, start + 1min);
}

TEST_F(Orders, LimitOrderWaitsForALaterCandleThatReachesItsPrice) {
    make();
    feed(candle(0, 90, 110, 100, 10));
    place(limit("bid", Buy, 1, 95));  // inside the placement candle, but booked at its time
    EXPECT_EQ(pool().at("bid").stage, OrderPoolStage::OpenCreated);

    feed(candle(1, 96, 99, 97, 10));  // not reached
    EXPECT_TRUE(history().empty());

    feed(candle(2, 93, 95, 94, 10));  // the high equals the price
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(position().long_, (PositionData{1, 95}));
}

TEST_F(Orders, BuyAndSellLimitsAtOnePriceShareTheCandlesVolume) {
    make(1000.0, {}, /*hedge=*/true);
    feed(candle(0, 99, 101, 100, 10));
    place(limit("bid", Buy, 2, 100));
    place(limit("ask", Sell, 2, 100));
    feed(candle(1, 99, 101, 100, 2));  // all it traded goes to the order booked first
    EXPECT_EQ(position(), (Position{{2, 100}, {0, 0}}));
    EXPECT_TRUE(pool().contains("ask"));
    feed(candle(2, 99, 101, 100, 2));
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(position(), (Position{{2, 100}, {2, 100}}));
}

TEST_F(Orders, OneWayBookingDecidesOpenOrClose) {
    make();
    feed(candle(0, 99, 101, 100, 0));  // no volume: orders stay booked
    place(limit("open", Buy, 1, 90));
    place(limit("reduce", Sell, 1, 120, true));
    EXPECT_EQ(pool().at("open").stage, OrderPoolStage::OpenCreated);
    EXPECT_DOUBLE_EQ(pool().at("open").reserved, 90);
    EXPECT_EQ(pool().at("reduce").stage, OrderPoolStage::CloseCreated);
    EXPECT_DOUBLE_EQ(pool().at("reduce").reserved, 0);
    EXPECT_DOUBLE_EQ(balance(), 910);
}

TEST_F(Orders, ReduceOnlyOrderNeverOpens) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(market("long", Buy, 1, 100));
    place(market("close", Sell, 3, 100, true));  // only 1 can close; the rest has nothing to act on and ends
    EXPECT_FALSE(pool().contains("close"));
    EXPECT_EQ(position().long_.quantity, 0);
    EXPECT_EQ(position().short_.quantity, 0);
    EXPECT_DOUBLE_EQ(balance(), 1000);
}

TEST_F(Orders, StopLimitTriggersThenFillsOnALaterCandle) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(order("stop", Buy, OrderType::stop_limit(Direction::Up, 102), 1, 103, false, 102.0));
    EXPECT_DOUBLE_EQ(balance(), 897);
    EXPECT_EQ(waiting_stops(), 1u);

    feed(candle(1, 99, 102.5, 102, 10));  // triggers; the limit order is booked at this candle's time
    EXPECT_EQ(waiting_stops(), 0u);
    EXPECT_EQ(pool().at("stop").associated_order_param.order_type, OrderType::limit());
    EXPECT_TRUE(history().empty());

    feed(candle(2, 101, 104, 103, 10));
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(position().long_, (PositionData{1, 103}));
    EXPECT_DOUBLE_EQ(balance(), 897);
}

// Every price an order carries is cut to the tick, toward zero, as a live run sends it: its limit, its stop trigger
// and the take-profit and stop-loss its fills bring; one the cut leaves at nothing refuses the order.
TEST_F(Orders, EveryPriceAnOrderCarriesIsCutToTheTick) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(order("stop", Buy, OrderType::stop_market(Direction::Up, 102.057), 1, 100, false, 102.057));
    const auto& stop = pool().at("stop");
    ASSERT_TRUE(stop.stop.has_value());
    EXPECT_DOUBLE_EQ(stop.stop->trigger_price, 102.05);
    EXPECT_DOUBLE_EQ(stop.associated_order_param.order_type.trigger_price, 102.05);

    place(with_exits(limit("entry", Buy, 1, 99.999), 110.019, 90.009));
    const auto& entry = pool().at("entry");
    EXPECT_DOUBLE_EQ(entry.associated_order_param.price, 99.99);
    EXPECT_EQ(entry.exits, (Exits{110.01, 90.0}));

    EXPECT_EQ(place_error(order("tiny", Buy, OrderType::stop_market(Direction::Down, 0.004), 1, 100, false, 0.004)),
              "Order trigger price 0.004 is below the price step of BTC/USDT (0.01)");
    EXPECT_EQ(place_error(with_exits(limit("tiny-exit", Buy, 1, 99), std::nullopt, 0.004)),
              "Order stop-loss price 0.004 is below the price step of BTC/USDT (0.01)");
}

TEST_F(Orders, StopMarketWithoutCandleVolumeKeepsFillingLater) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(order("stop", Buy, OrderType::stop_market(Direction::Up, 105), 2, 100, false, 105.0));
    feed(candle(1, 104, 106, 105, 1.5));  // triggers, fills 1.5 at the trigger price
    EXPECT_EQ(pool().at("stop").stage, OrderPoolStage::OpenPartiallyFilled);
    feed(candle(2, 104, 106, 105, 1.5));  // the rest
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(position().long_, (PositionData{2, 105}));
    EXPECT_DOUBLE_EQ(balance(), 790);
}

TEST_F(Orders, CancelRemovesTheOrderItsStopAndGivesBackTheReservation) {
    make();
    feed(candle(0, 99, 101, 100, 0));
    place(limit("bid", Buy, 1, 90));
    place(order("stop", Buy, OrderType::stop_market(Direction::Up, 120), 1, 100, false, 120.0));
    EXPECT_DOUBLE_EQ(balance(), 810);

    auto cancelled = run(trader->cancel_order({btc, ClientOrderId("bid"), std::nullopt}));
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(cancelled->client_order_id, ClientOrderId("bid"));
    EXPECT_EQ(cancelled->exchange_order_id.value, "BACKTESTING");
    ASSERT_TRUE(run(trader->cancel_order({btc, ClientOrderId("stop"), std::nullopt})).has_value());
    EXPECT_DOUBLE_EQ(balance(), 1000);
    EXPECT_TRUE(pool().empty());

    auto again = run(trader->cancel_order({btc, ClientOrderId("bid"), std::nullopt}));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "Failed to find order with ClientOrderId(\"bid\") in the order pool");
}

TEST_F(Orders, CancelledActiveOrderLeavesTheActiveList) {
    make();
    feed(candle(0, 99, 101, 100, 0));
    place(limit("bid", Buy, 1, 90));
    trader->state_mut().active_orders->push(ActiveOrder::create(1, std::nullopt, std::nullopt, Buy, "bid"));
    ASSERT_TRUE(run(trader->cancel_order({btc, ClientOrderId("bid"), std::nullopt})).has_value());
    EXPECT_TRUE(trader->state().active_orders->snapshot().empty());
}

TEST_F(Orders, FilledActiveOrderLeavesTheActiveList) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    place(limit("bid", Buy, 1, 95));
    trader->state_mut().active_orders->push(ActiveOrder::create(1, std::nullopt, std::nullopt, Buy, "bid"));
    feed(candle(1, 94, 96, 95, 0.25));
    EXPECT_DOUBLE_EQ(trader->state().active_orders->snapshot().at(0).params.quantity, 0.75);
    feed(candle(2, 94, 96, 95, 10));
    EXPECT_TRUE(trader->state().active_orders->snapshot().empty());
}

TEST_F(Orders, PlacementRefusals) {
    make();
    EXPECT_EQ(
        place_error(market("early", Buy, 1, 100)),
        "No last price available for BTC/USDT: none of its candles has been replayed yet (on_init runs before the "
        "warm-up); orders are taken from the replay's first handler call on, or, without a warm-up candle of "
        "BTC/USDT (data_count 0), from the close of its first candle on");
    feed(candle(0, 99, 101, 100, 0));
    place(limit("dup", Buy, 1, 90));
    EXPECT_EQ(place_error(limit("dup", Buy, 1, 80)), "Order with ClientOrderId(\"dup\") is already in the order pool");
    EXPECT_DOUBLE_EQ(balance(), 910);

    auto no_extra = limit("x", Buy, 1, 90);
    no_extra.extra_params.reset();
    EXPECT_EQ(place_error(no_extra), "`extra_params` must be provided to place_order call");
    auto bad_price = limit("y", Buy, 1, 90);
    bad_price.extra_params->emplace("market_price", "abc");
    EXPECT_EQ(place_error(bad_price), "invalid float literal");
    auto nan_quantity = limit("z", Buy, std::numeric_limits<double>::quiet_NaN(), 90);
    EXPECT_NE(place_error(nan_quantity), "(placed)");
    EXPECT_EQ(pool().size(), 1u);
}

// A symbol the trader was not built with is named in each refusal of it, after the system's text of what the state
// lacks for it.
TEST_F(Orders, EveryUnrecognizedSymbolRefusalNamesTheSymbol) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    const CurrencyPair eth{"ETH", "USDT"};
    auto updated = run(trader->update(candle(1, 99, 101, 100, 10), eth));
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().message(),
              "[Runtime: Update] Failed to retrieve market from state due to unrecognized symbol. (ETH/USDT)");
    auto order = limit("eth", Buy, 1, 90);
    order.currency_pair = eth;
    EXPECT_EQ(place_error(order),
              "[Runtime: OrderExecution] Failed to retrieve market data due to unrecognized symbol (ETH/USDT)");
    auto cancelled =
        run(trader->cancel_order(zq_core::domain::CancelOrderRequest{eth, ClientOrderId("eth"), std::nullopt}));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message(),
              "[Runtime: OrderExecution] Failed to retrieve order pool due to unrecognized symbol (ETH/USDT)");
    auto held = trader->position(eth);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message(),
              "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (ETH/USDT)");
}

TEST_F(Orders, HedgeReduceOnlyStopThatCannotBookIsRefusedAndForgotten) {
    make(1000.0, {}, /*hedge=*/true);
    feed(candle(0, 99, 101, 100, 10));
    EXPECT_EQ(place_error(stop_market("sl", Sell, 1, 95, 100)),
              "Invalid reduce-only order. Order may increase position size");
    EXPECT_TRUE(pool().empty());
}

TEST_F(Orders, MalformedCandlesAreErrorsAndChangeNothing) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    const MarketData before = trader->state().market.at(btc);

    auto no_start = candle(1, 99, 101, 100, 10);
    no_start.erase("start");
    auto non_finite = candle(1, 99, 101, 100, 10);
    non_finite["close"] = "NaN";
    auto bad_number = candle(1, 99, 101, 100, 10);
    bad_number["volume"] = "lots";
    const std::pair<utils::DataRow, std::string> cases[] = {
        {no_start, "failed to update: Failed to parse start time from candle data"},
        {non_finite, "failed to update: Received non-finite candle data"},
        {bad_number, "failed to update: invalid float literal"},
    };
    for (const auto& [row, text] : cases) {
        auto updated = run(trader->update(row, btc));
        ASSERT_FALSE(updated.has_value()) << text;
        EXPECT_EQ(updated.error().message(), text);
        EXPECT_EQ(trader->state().market.at(btc), before);
    }

    auto unknown = run(trader->update(candle(1, 99, 101, 100, 10), CurrencyPair{"ETH", "USDT"}));
    EXPECT_FALSE(unknown.has_value());

    place(limit("bid", Buy, 1, 95));
    auto bad_high = candle(1, 90, 101, 100, 10);
    bad_high["high"] = "inf";
    auto pass = run(trader->update(bad_high, btc));
    ASSERT_FALSE(pass.has_value());
    EXPECT_EQ(pass.error().message(), "Received unparseable data");
}

TEST_F(Orders, UpdatesWithStatusesTheTraderCannotHandleAreRefused) {
    make();
    feed(candle(0, 99, 101, 100, 10));
    zq_core::domain::UnifiedOrderUpdate update;
    update.symbol = btc;
    update.client_order_id = "x";
    update.size = 1;
    update.remain_size = 1;
    update.status = zq_core::domain::OrderStatus::Untriggered;
    auto handled = run(trader->handle_order_update(update));
    ASSERT_FALSE(handled.has_value());
    EXPECT_EQ(handled.error().message(),
              "[VERIFY_ORDER_UPDATE] Received order update with status Untriggered, which can't be handled locally");
    EXPECT_TRUE(pool().empty());
}

// A stop's direction comes from the market's price at placement; a range reaches it when it touches the trigger or
// lies beyond it that way, and a stop-market order fills at the trigger or at the open of a range that opened beyond.
TEST(StopKeyTrigger, AgainstCandleAndLastPrice) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto bar = [](double open, double low, double high) { return TradedRange{open, low, high, 10, true}; };
    const auto last_price = [](double price) { return TradedRange{price, price, price, 10, false}; };
    struct Case {
        double placed_at, trigger;
        TradedRange range;
        std::optional<double> fills_at;  // none: not reached
    };
    const Case cases[] = {
        {90, 100, bar(99, 95, 105), 100},     // rising, inside
        {110, 100, bar(101, 95, 105), 100},   // falling, inside
        {100, 95, bar(99, 95, 99), 95},       // at the low
        {100, 105, bar(101, 101, 105), 105},  // at the high
        {100, 94.99, bar(99, 95, 99), {}},    // falling, above it
        {100, 105.01, bar(101, 101, 105), {}},
        {100, 99.4554, bar(98.27, 95.67, 98.7), 98.27},  // gapped down through: at the open
        {100, 101, bar(103, 102.5, 104), 103},           // gapped up through
        {100, 101, bar(97, 96, 98), {}},                 // a rising stop below the candle's whole range
        {100, 99, bar(103, 102, 104), {}},
        {100, 100, bar(103, 102, 104), 103},  // reached either way: at the open
        {100, 100, bar(97, 96, 98), 97},
        {100, 110, last_price(110), 110},
        {100, 110, last_price(109.99), {}},
        {100, 110, last_price(111), 111},
        {100, 90, last_price(90), 90},
        {100, 90, last_price(91), {}},
        {100, 100, last_price(1), 1},
        {100, 100, last_price(1e9), 1e9},
        {100, 100, last_price(nan), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.placed_at << " " << c.trigger << " on " << c.range.open << " "
                                          << c.range.low << "-" << c.range.high);
        const StopKey key = StopKey::placed(c.placed_at, c.trigger);
        EXPECT_EQ(stop_key_triggers(key, c.range), c.fills_at.has_value());
        if (c.fills_at) {
            EXPECT_DOUBLE_EQ(stop_fill_price(key, c.range), *c.fills_at);
        }
    }
    EXPECT_EQ(StopKey::placed(100, 110).direction, StopDirection::Rise);
    EXPECT_EQ(StopKey::placed(100, 90).direction, StopDirection::Fall);
    EXPECT_EQ(StopKey::placed(100, 100).direction, StopDirection::Either);
}

// A stop whose trigger is the price at placement goes the way its order names: a Down stop at 1720 is not fired by a
// rise, and fires on a fall to it; above or below the price, where the trigger stands decides, as before.
TEST(StopKeyTrigger, ATriggerAtThePriceGoesTheWayTheOrderNames) {
    using zq_core::domain::Direction;
    const auto bar = [](double open, double low, double high) { return TradedRange{open, low, high, 10, true}; };
    const StopKey down = StopKey::placed(1720, 1720, Direction::Down);
    EXPECT_EQ(down.direction, StopDirection::Fall);
    EXPECT_FALSE(stop_key_triggers(down, bar(1721, 1720.5, 1722)));
    EXPECT_TRUE(stop_key_triggers(down, bar(1721, 1719, 1722)));
    EXPECT_DOUBLE_EQ(stop_fill_price(down, bar(1721, 1719, 1722)), 1720);
    const StopKey up = StopKey::placed(1720, 1720, Direction::Up);
    EXPECT_EQ(up.direction, StopDirection::Rise);
    EXPECT_FALSE(stop_key_triggers(up, bar(1719, 1718, 1719.5)));
    EXPECT_DOUBLE_EQ(stop_fill_price(up, bar(1721, 1720.5, 1722)), 1721);
    EXPECT_EQ(StopKey::placed(1720, 1730, Direction::Down).direction, StopDirection::Rise);
    EXPECT_EQ(StopKey::placed(1720, 1710, Direction::Up).direction, StopDirection::Fall);
}

}  // namespace
}  // namespace trader_local_trader_orders_test
}  // namespace kestrelon::trader::testing
