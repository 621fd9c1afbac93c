// The shared order module: checks, the requests it builds, open/order/close/cancel over a fake trader.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestrelon/strategy/common.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/support/fake_trader.h"
#include "kestrelon/support/run.h"
#include "platform/log/capture_sink.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::strategy {
namespace strategy_order_module_test {
namespace {

using platform::log::Level;
using testing::FakeTrader;
using testing::run;
using trader::OrderParams;
using trader::StopParams;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Direction;
using zq_core::domain::ExtraParams;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

// Sends orders through a live strategy into a FakeTrader and then inspects what that fake
// recorded: requests placed, cancels, booked orders and the strategy's own active orders. Some
// tests call the common functions directly to check one request, others go through open, order,
// cancel and close to check how the kind of order is chosen. The fixture holds the current trader
// and one log capture: strategy_over replaces the trader, while the capture runs on through the
// whole test. Trader state such as hedge mode, fills or symbol info must therefore be set after
// strategy_over and before the call under test.
const CurrencyPair btc{"BTC", "USDT"};

class OrderModuleTest : public ::testing::Test {
protected:
    // A live strategy (take-profit and stop-loss passed on) over a fake trader that knows BTC/USDT at 100.
    std::unique_ptr<LiveStrategy> strategy_over(bool local) {
        // Each call installs a new fake, so records of earlier orders disappear from `trader` and
        // order ids start again at order-1.
        trader = std::make_shared<FakeTrader>(local);
        trader->add_symbol(btc, 100.0);
        return LiveStrategy::new_with_notification(trader, nullptr, LiveStrategyParams{});
    }

    // With no arguments this describes a plain market Buy of 2 BTC. Each argument that is set
    // turns it into another kind: a limit, a stop, a reduce-only order, or one that carries a
    // market price.
    static OrderParams params(std::optional<double> limit = std::nullopt, std::optional<StopParams> stop = std::nullopt,
                              bool reduce = false, std::optional<double> market_price = std::nullopt) {
        return OrderParams{OrderSide::Buy, 2.0, limit, stop, reduce, btc, market_price};
    }

    // An `open` with exits, and its refusal (none: sent).
    struct ExitCase {
        OrderSide side;
        std::optional<double> limit, take_profit, stop_loss;
        const char* refusal;
    };
    // Opens each case over a fresh local and exchange trader, BTC/USDT's prices cut to `price_decimals` when given:
    // a refused one sends nothing.
    void expect_open_outcomes(const std::vector<ExitCase>& cases, std::optional<std::uint8_t> price_decimals = {}) {
        // Both kinds of trader run the same table, because the outcome and the wording must not
        // depend on where the order would go.
        for (bool local : {true, false}) {
            for (const ExitCase& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << (local ? "local " : "exchange ") << (c.refusal ? c.refusal : "sent"));
                // A fresh trader for each case keeps the count of placed orders at exactly one for
                // a sent case and zero for a refused one.
                auto strategy = strategy_over(local);
                if (price_decimals) {
                    // A price precision of 1 means a tick of 0.1. Three quantity decimals leave
                    // the quantity of 1.0 used here unchanged, so only prices are cut.
                    zq_core::domain::UnifiedSymbolInfo info;
                    info.price_precision = *price_decimals;
                    info.quantity_precision = 3;
                    trader->state_mut().symbol_info[btc] = info;
                }
                auto opened = run(strategy->open(c.side, 1.0, c.limit, c.take_profit, c.stop_loss, btc));
                if (c.refusal == nullptr) {
                    EXPECT_TRUE(opened.has_value());
                    EXPECT_EQ(trader->placed.size(), 1u);
                    continue;
                }
                // A failed ASSERT returns from this helper, which leaves the remaining cases
                // unchecked; the error must not be read from a result that holds a value.
                ASSERT_FALSE(opened.has_value());
                EXPECT_EQ(opened.error().message(), c.refusal);
                EXPECT_TRUE(trader->placed.empty());
            }
        }
    }

    std::shared_ptr<FakeTrader> trader;
    platform::log::ScopedCapture capture;
};

TEST_F(OrderModuleTest, ChecksRefuseMismatchedParametersBeforeAnythingIsSent) {
    auto strategy = strategy_over(true);
    const StopParams stop{100.0, Direction::Up};
    struct Case {
        const char* operation;
        OrderParams params;
        std::string_view message;
    };
    // Two cases break two rules at once and so fix the order of the checks. A market order with
    // both a limit and a stop is refused for its limit, and a limit order with a stop but no limit
    // is refused for the missing limit.
    const Case cases[] = {
        {"market", params(101.0, stop), common::market_with_limit},
        {"market", params(std::nullopt, stop), common::market_with_stop},
        {"limit", params(std::nullopt, stop), common::limit_without_limit},
        {"limit", params(101.0, stop), common::limit_with_stop},
        {"stop", params(101.0), common::stop_without_stop},
    };
    for (const auto& c : cases) {
        StrategyResult<OrderResponse> result;
        const std::string op = c.operation;
        if (op == "market") result = run(common::market_order(*strategy, c.params, std::nullopt, std::nullopt));
        if (op == "limit") result = run(common::limit_order(*strategy, c.params, std::nullopt, std::nullopt));
        if (op == "stop") result = run(common::stop_order(*strategy, c.params));
        ASSERT_FALSE(result) << op;
        EXPECT_EQ(result.error().message(), c.message) << op;
    }
    EXPECT_TRUE(trader->placed.empty());
    // These refusals are returned to the caller and leave no log event at all, unlike a close
    // without a position, which logs an error.
    EXPECT_EQ(capture->count(), 0u);
}

TEST_F(OrderModuleTest, MarketOrderIsPricedFromMarketDataOnlyOnTheLocalTrader) {
    for (bool local : {true, false}) {
        auto strategy = strategy_over(local);
        ASSERT_TRUE(run(common::market_order(*strategy, params(), std::nullopt, std::nullopt)));
        ASSERT_EQ(trader->placed.size(), 1u);
        const auto& request = trader->placed[0];
        // The local trader gets the last known price, 100 from add_symbol. The exchange trader
        // gets 0, so the price of a market order must not be read as real there.
        EXPECT_EQ(request.price, local ? 100.0 : 0.0);
        EXPECT_EQ(request.order_type, OrderType::market());
        EXPECT_EQ(request.currency_pair, btc);
        EXPECT_EQ(request.side, OrderSide::Buy);
        EXPECT_EQ(request.quantity, 2.0);
        EXPECT_EQ(request.time_in_force, TimeInForce::GTC);
        // The request goes out without a client order id; callers take the id from the response.
        EXPECT_FALSE(request.client_order_id.has_value());
        EXPECT_FALSE(request.post_only);
        EXPECT_FALSE(request.reduce_only);
        EXPECT_EQ(request.extra_params, ExtraParams{});  // present, empty
    }
}

TEST_F(OrderModuleTest, ExtraParametersCarryTakeProfitStopLossAndOneTpslMode) {
    struct Case {
        std::optional<double> market_price, take_profit, stop_loss;
        ExtraParams expected;
    };
    // tpslMode is added once if either exit is given, also when both are, and is left out when
    // neither is. Numbers are written in plain decimal form without trailing zeros: 110.0 becomes
    // "110", and 0.00001 stays "0.00001" instead of turning into an exponent.
    const Case cases[] = {
        {std::nullopt, 110.0, std::nullopt, {{"takeProfit", "110"}, {"tpslMode", "partial"}}},
        {std::nullopt, std::nullopt, 90.5, {{"stopLoss", "90.5"}, {"tpslMode", "partial"}}},
        {99.25,
         110.0,
         90.0,
         {{"market_price", "99.25"}, {"takeProfit", "110"}, {"stopLoss", "90"}, {"tpslMode", "partial"}}},
        {0.00001, std::nullopt, std::nullopt, {{"market_price", "0.00001"}}},
    };
    // Each case is sent as a market order and then as a limit order, so placed[0] and placed[1]
    // must carry the same extra parameters.
    for (const auto& c : cases) {
        auto strategy = strategy_over(false);
        ASSERT_TRUE(run(common::market_order(*strategy, params(std::nullopt, std::nullopt, false, c.market_price),
                                             c.take_profit, c.stop_loss)));
        ASSERT_TRUE(run(common::limit_order(*strategy, params(101.0, std::nullopt, false, c.market_price),
                                            c.take_profit, c.stop_loss)));
        EXPECT_EQ(trader->placed[0].extra_params, c.expected);
        EXPECT_EQ(trader->placed[1].extra_params, c.expected);
        // The market price of a case, such as 99.25, travels only among the extra parameters and
        // does not replace the limit price of 101.
        EXPECT_EQ(trader->placed[1].price, 101.0);
    }
}

// An exit on the wrong side of its entry is refused before anything is sent, as the exchange refuses it: the entry is
// the limit price of a limit entry, the current price (100 here) of a market one.
TEST_F(OrderModuleTest, OpenRefusesAnExitOnTheWrongSideOfItsEntryBeforeSending) {
    constexpr auto Buy = OrderSide::Buy;
    constexpr auto Sell = OrderSide::Sell;
    const std::optional<double> none;
    // The comparison is strict, so an exit equal to its entry is refused: a Buy take-profit of 100
    // against 100 fails. Both exits are checked: a Sell with take-profit 90 passes that check, yet
    // its stop-loss 99 lies below the entry of 100 and refuses the order.
    expect_open_outcomes({
        {Buy, none, 1.0, none, "take-profit 1 of a Buy must be above its entry price 100 (the current price)"},
        {Buy, none, 100.0, none, "take-profit 100 of a Buy must be above its entry price 100 (the current price)"},
        {Buy, none, none, 100.5, "stop-loss 100.5 of a Buy must be below its entry price 100 (the current price)"},
        {Sell, none, 120.0, none, "take-profit 120 of a Sell must be below its entry price 100 (the current price)"},
        {Sell, none, 90.0, 99.0, "stop-loss 99 of a Sell must be above its entry price 100 (the current price)"},
        {Buy, 90.0, 89.0, none, "take-profit 89 of a Buy must be above its entry price 90 (its limit price)"},
        {Sell, 110.0, none, 110.0, "stop-loss 110 of a Sell must be above its entry price 110 (its limit price)"},
        {Buy, none, 101.0, 99.0, nullptr},
        {Sell, none, 99.0, 101.0, nullptr},
        {Buy, 90.0, 95.0, 85.0, nullptr},  // a take-profit below the market is above a limit entry's price
        {Sell, 110.0, 105.0, 115.0, nullptr},
    });
}

// The exits and the entry are compared as they go out, cut to the symbol's tick (0.1 here): a take-profit or a
// stop-loss the cut puts on its entry is refused before sending, by either trader.
TEST_F(OrderModuleTest, OpenComparesExitsWithTheirEntryAsTheTickCutsThem) {
    constexpr auto Buy = OrderSide::Buy;
    constexpr auto Sell = OrderSide::Sell;
    const std::optional<double> none;
    // The cut always goes down to the tick, not to the nearest one: 26000.07 and 26000.09 both
    // become 26000, so that take-profit no longer lies above its entry. The same cut turns
    // 26000.04 into 26000 and 25999.96 into 25999.9, which is why the first case fails on its
    // take-profit and not on its stop-loss. In the last case 99.95 becomes 99.9, still below 100,
    // and is sent.
    expect_open_outcomes(
        {
            {Buy, 26000.0, 26000.04, 25999.96,
             "take-profit 26000 (26000.04 cut to the tick) of a Buy must be above its entry price 26000 (its limit "
             "price)"},
            {Sell, 26000.0, 25999.9, 26000.04,
             "stop-loss 26000 (26000.04 cut to the tick) of a Sell must be above its entry price 26000 (its limit "
             "price)"},
            {Buy, 26000.07, 26000.09, none,
             "take-profit 26000 (26000.09 cut to the tick) of a Buy must be above its entry price 26000 (its limit "
             "price)"},
            {Buy, none, 100.05, none,
             "take-profit 100 (100.05 cut to the tick) of a Buy must be above its entry price 100 (the current "
             "price)"},
            {Buy, 26000.0, 26000.14, 25999.96, nullptr},  // 26000.1 and 25999.9 go out
            {Sell, none, 99.95, 100.1, nullptr},
        },
        1);
}

TEST_F(OrderModuleTest, StopOrdersBecomeStopLimitWithALimitAndAreOtherwisePricedAtTheLastPrice) {
    auto strategy = strategy_over(false);  // the last price is used on an exchange trader too
    ASSERT_TRUE(run(common::stop_order(*strategy, params(101.0, StopParams{100.0, Direction::Up}))));
    // No limit is given here, so the order becomes a stop-market. Its price must be the last price
    // of 100, not the trigger of 95.5.
    ASSERT_TRUE(run(common::stop_order(*strategy, params(std::nullopt, StopParams{95.5, Direction::Down}, true))));

    const auto& limit = trader->placed[0];
    EXPECT_EQ(limit.order_type, OrderType::stop_limit(Direction::Up, 100.0));
    EXPECT_EQ(limit.price, 101.0);
    // The trigger price travels twice, as a number inside the order type and as text under
    // stop_price; the two must agree.
    EXPECT_EQ(limit.extra_params, (ExtraParams{{"stop_price", "100"}}));

    const auto& market = trader->placed[1];
    EXPECT_EQ(market.order_type, OrderType::stop_market(Direction::Down, 95.5));
    EXPECT_EQ(market.price, 100.0);
    EXPECT_TRUE(market.reduce_only);
    EXPECT_EQ(market.extra_params, (ExtraParams{{"stop_price", "95.5"}}));
}

TEST_F(OrderModuleTest, HedgeModeIsReadAtEachRequest) {
    auto strategy = strategy_over(true);
    ASSERT_TRUE(run(common::market_order(*strategy, params(), std::nullopt, std::nullopt)));
    // The mode changes between two orders of the same strategy. A value remembered at construction
    // or at the first order would leave the second request with the old mode.
    trader->state_mut().hedge_mode = true;
    ASSERT_TRUE(run(common::limit_order(*strategy, params(99.0), std::nullopt, std::nullopt)));
    EXPECT_FALSE(trader->placed[0].hedge_mode);
    EXPECT_TRUE(trader->placed[1].hedge_mode);
}

TEST_F(OrderModuleTest, OrdersForASymbolWithoutMarketDataFailInsteadOfAborting) {
    // The local trader is used because a market order there needs a price, which ETH/USDT lacks.
    // On an exchange trader the market order would not ask for one.
    auto strategy = strategy_over(true);
    const CurrencyPair eth{"ETH", "USDT"};
    // The helper fixes the symbol to BTC/USDT, so the test has to overwrite it afterwards.
    auto market = params();
    market.symbol = eth;
    EXPECT_FALSE(run(common::market_order(*strategy, market, std::nullopt, std::nullopt)));
    auto stop = params(std::nullopt, StopParams{1.0, Direction::Up});
    stop.symbol = eth;
    EXPECT_FALSE(run(common::stop_order(*strategy, stop)));
    EXPECT_TRUE(trader->placed.empty());

    common::UnpricedSaid said;
    const auto price = common::get_current_price(*strategy, eth, said);
    // A failed lookup gives 0 as its value together with a failure text. Callers must look at the
    // failure first, or they would price an order at 0.
    EXPECT_EQ(price.value, 0.0);
    const std::string untraded =
        "This run does not trade ETH/USDT: only the symbols of its candle topics have a price.";
    EXPECT_EQ(price.failure, std::optional<std::string>(untraded));
    // The capture also covers the two refused orders above, so exactly one event with this text is
    // allowed over the whole test.
    EXPECT_EQ(capture->count({.level = Level::Error, .target = "kestrelon::strategy::common", .message = untraded}),
              1u);
    // The same `said` object serves both lookups: a symbol that failed must not stop another one
    // from being priced.
    EXPECT_EQ(common::get_current_price(*strategy, btc, said).value, 100.0);
}

TEST_F(OrderModuleTest, OpenWithALimitRecordsAnActiveOrderOnlyWhenAccepted) {
    auto strategy = strategy_over(false);
    // The exits sit on the correct sides for a Sell entered at 120, with the take-profit at 100
    // below it and the stop-loss at 130 above it, so the order passes the exit checks.
    auto response = run(strategy->open(OrderSide::Sell, 1.5, 120.0, 100.0, 130.0, btc));
    ASSERT_TRUE(response);
    ASSERT_EQ(trader->placed.size(), 1u);
    const auto& request = trader->placed[0];
    EXPECT_EQ(request.order_type, OrderType::limit());
    EXPECT_FALSE(request.reduce_only);
    EXPECT_EQ(request.extra_params, (ExtraParams{{"takeProfit", "100"}, {"stopLoss", "130"}, {"tpslMode", "partial"}}));
    // The recorded order takes its quantity, exits and side from the call, but its id from the
    // trader's response. It can therefore be recorded only after the order was accepted.
    EXPECT_EQ(trader->state().active_orders->snapshot(),
              (std::vector{trader::ActiveOrder::create(1.5, 100.0, 130.0, OrderSide::Sell,
                                                       response->client_order_id.to_string())}));
    // The log text prints numbers in debug form, such as Some(120.0), whereas the extra parameters
    // above write the same kind of value as "100".
    EXPECT_EQ(capture->count({.level = Level::Info,
                              .message = "Doing strategy.open with params OrderParams { side: Sell, quantity: 1.5, "
                                         "limit: Some(120.0), stop: None, reduce: false, symbol: CurrencyPair { base: "
                                         "\"BTC\", quote: \"USDT\" }, market_price: None } and tp Some(100.0) / sl "
                                         "Some(130.0)"}),
              1u)
        << capture->report();

    // From here on the fake refuses every order. The second open returns that error, and the list
    // still holds just the first order.
    trader->refuse = [](const auto&) { return true; };
    EXPECT_FALSE(run(strategy->open(OrderSide::Buy, 1.0, 90.0, std::nullopt, std::nullopt, btc)));
    EXPECT_EQ(trader->state().active_orders->snapshot().size(), 1u);
}

TEST_F(OrderModuleTest, OpenWithoutALimitSendsOneMarketOrderAndRecordsNothing) {
    auto strategy = strategy_over(true);
    ASSERT_TRUE(run(strategy->open(OrderSide::Buy, 1.0, std::nullopt, 110.0, std::nullopt, btc)));
    ASSERT_EQ(trader->placed.size(), 1u);
    EXPECT_EQ(trader->placed[0].order_type, OrderType::market());
    EXPECT_EQ(trader->placed[0].extra_params, (ExtraParams{{"takeProfit", "110"}, {"tpslMode", "partial"}}));
    // The take-profit given here does not lead to a record: an open without a limit leaves the
    // active orders empty even when it has exits.
    EXPECT_TRUE(trader->state().active_orders->snapshot().empty());
}

TEST_F(OrderModuleTest, OrderChoosesTheKindFromItsPricesAndRecordsOnlyPlainLimitOrders) {
    struct Case {
        OrderParams params;
        OrderType type;
        bool recorded;
    };
    // A stop decides first, and the limit then picks stop-limit or stop-market. Without a stop, a
    // limit makes a limit order, and everything else is a market order, also when a market price
    // of 98 is given. Only the last case is recorded, since the limit order before it is
    // reduce-only.
    const Case cases[] = {
        {params(std::nullopt, std::nullopt, false, 98.0), OrderType::market(), false},
        {params(std::nullopt, std::nullopt, true), OrderType::market(), false},
        {params(101.0, StopParams{100.0, Direction::Up}), OrderType::stop_limit(Direction::Up, 100.0), false},
        {params(std::nullopt, StopParams{100.0, Direction::Down}), OrderType::stop_market(Direction::Down, 100.0),
         false},
        {params(99.0, std::nullopt, true), OrderType::limit(), false},
        {params(99.0), OrderType::limit(), true},
    };
    for (const auto& c : cases) {
        auto strategy = strategy_over(true);
        auto response = run(strategy->order(c.params));
        ASSERT_TRUE(response);
        ASSERT_EQ(trader->placed.size(), 1u);
        EXPECT_EQ(trader->placed[0].order_type, c.type) << platform::text::debug(c.params);
        const auto active = trader->state().active_orders->snapshot();
        if (c.recorded) {
            // The id is order-1 in each run because every case starts with a new fake. Both exits
            // are empty, as order takes none.
            EXPECT_EQ(
                active,
                (std::vector{trader::ActiveOrder::create(2.0, std::nullopt, std::nullopt, OrderSide::Buy, "order-1")}));
        } else {
            EXPECT_TRUE(active.empty()) << platform::text::debug(c.params);
        }
    }
}

TEST_F(OrderModuleTest, CancelSendsTheIdAsAClientOrderIdAndReturnsTheTradersError) {
    // No order with this id was placed, so the trader answers with an error. The strategy must
    // still pass the request on and hand back the trader's own text.
    auto strategy = strategy_over(true);
    auto result = run(strategy->cancel("abc-1", btc));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Order not found: abc-1");
    ASSERT_EQ(trader->cancelled.size(), 1u);
    const auto& request = trader->cancelled[0];
    // The id is wrapped as a client order id, the kind that open stores in its active orders, so
    // an id taken from there can be cancelled.
    EXPECT_TRUE(request.order_id.is_client());
    EXPECT_EQ(request.order_id, zq_core::domain::OrderId(ClientOrderId("abc-1")));
    EXPECT_EQ(request.currency_pair, std::optional(btc));
    EXPECT_FALSE(request.extra_params.has_value());
    // The line is logged although the cancel fails, so it reports the attempt and not its success.
    EXPECT_EQ(capture->count({.level = Level::Info, .message = "[CANCEL] Canceling order abc-1"}), 1u);
}

// ---- close -------------------------------------------------------------------------------------------------

class CloseTest : public OrderModuleTest {
protected:
    // Appends a fill to the current trader, so strategy_over must have run first. Times grow with
    // the list, 1 second for the first fill and 2 for the second, which keeps the trades in time
    // order.
    void add_trade(OrderSide side, double quantity, double price, records::TradeType type = records::TradeType::Open) {
        auto& trades = trader->state_mut().trades[btc];
        trades.push_back(records::Trade{quantity, side, price,
                                        platform::text::UtcTime{std::chrono::seconds(trades.size() + 1)}, type});
    }
    // Matches level, target and text together, so other errors logged during a close do not count.
    std::size_t no_position_events() {
        return capture->count({.level = Level::Error,
                               .target = "kestrelon::strategy::common",
                               .message = std::string(common::no_position_to_close)});
    }
};

// `side` names the position to close (Buy: the long one, Sell: the short one), in either position mode: with
// nothing on that side the ERROR is logged and no order goes out.
TEST_F(CloseTest, ACloseSendsAnOrderOnlyWhenItsSideHoldsAPosition) {
    using records::TradeType;
    struct Fill {
        OrderSide side;
        double quantity;
        TradeType type;
    };
    struct Case {
        bool hedge;
        std::vector<Fill> fills;
        OrderSide side;
        bool sends;
    };
    // In `flat` the Sell has the type Close, so it takes the long of 3 down to zero. In
    // `both_legs` the Sell has the type Open, so under hedge mode it stands as a separate short of
    // 2 beside the long of 3.
    const std::vector<Fill> none, long_3{{OrderSide::Buy, 3.0, TradeType::Open}},
        short_3{{OrderSide::Sell, 3.0, TradeType::Open}},
        flat{{OrderSide::Buy, 3.0, TradeType::Open}, {OrderSide::Sell, 3.0, TradeType::Close}},
        both_legs{{OrderSide::Buy, 3.0, TradeType::Open}, {OrderSide::Sell, 2.0, TradeType::Open}};
    // The flat rows check that a fully closed position counts as none in both modes. The last row
    // closes the short leg while a long is held too: netting them would leave a long of 1 and
    // wrongly find no short to close.
    const std::vector<Case> cases{
        {false, none, OrderSide::Buy, false},    {false, long_3, OrderSide::Buy, true},
        {false, long_3, OrderSide::Sell, false}, {false, short_3, OrderSide::Sell, true},
        {false, short_3, OrderSide::Buy, false}, {false, flat, OrderSide::Buy, false},
        {false, flat, OrderSide::Sell, false},   {true, none, OrderSide::Sell, false},
        {true, long_3, OrderSide::Buy, true},    {true, long_3, OrderSide::Sell, false},
        {true, short_3, OrderSide::Sell, true},  {true, short_3, OrderSide::Buy, false},
        {true, flat, OrderSide::Buy, false},     {true, both_legs, OrderSide::Sell, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.hedge ? "hedge" : "one-way") << ", " << c.fills.size()
                                          << " fill(s), close " << (c.side == OrderSide::Buy ? "Buy" : "Sell"));
        // The capture outlives each case, so without this the no-position errors of earlier cases
        // would be added to the count.
        capture->clear();
        auto strategy = strategy_over(true);
        trader->state_mut().hedge_mode = c.hedge;
        for (const auto& fill : c.fills) add_trade(fill.side, fill.quantity, 100.0, fill.type);
        // Having nothing to close is not a failure for the caller: close returns success and only
        // the log tells the difference.
        EXPECT_TRUE(run(strategy->close(c.side, 1.0, btc)));
        EXPECT_EQ(no_position_events(), c.sends ? 0u : 1u);
        EXPECT_EQ(trader->placed.size(), c.sends ? 1u : 0u);
        // The size is tested again because a failed EXPECT does not stop the test, and indexing an
        // empty list would be undefined behaviour.
        if (c.sends && trader->placed.size() == 1) {
            EXPECT_EQ(trader->placed[0].side, zq_core::domain::opposite(c.side));
            EXPECT_TRUE(trader->placed[0].reduce_only);
        }
    }
}

TEST_F(CloseTest, ClosingSendsAReduceOnlyMarketOrderOnTheOppositeSide) {
    auto strategy = strategy_over(true);
    trader->state_mut().hedge_mode = true;
    add_trade(OrderSide::Buy, 3.0, 100.0);
    // Hedge mode is on, and 1 of the long 3 is closed. The fake does not fill the order, so the
    // position is still 3 for the second close below.
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 1.0, btc)));

    trader->state_mut().hedge_mode = false;  // one-way: the net long, asked for more than it holds
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 5.0, btc)));

    ASSERT_EQ(trader->placed.size(), 2u);
    for (const auto& request : trader->placed) EXPECT_EQ(request.order_type, OrderType::market());
    EXPECT_EQ(trader->placed[0].side, OrderSide::Sell);
    EXPECT_EQ(trader->placed[0].quantity, 1.0);
    EXPECT_TRUE(trader->placed[0].reduce_only);
    EXPECT_EQ(trader->placed[1].side, OrderSide::Sell);
    EXPECT_EQ(trader->placed[1].quantity, 5.0);  // sent as given: reduce-only, it closes at most the position
    EXPECT_TRUE(trader->placed[1].reduce_only);
    EXPECT_EQ(no_position_events(), 0u);
}

TEST_F(CloseTest, AFullCloseRemovesTheSymbolsTakeProfitsAndStopLossesAndKeepsOtherOrders) {
    auto strategy = strategy_over(true);
    add_trade(OrderSide::Buy, 2.0, 100.0);
    // The strategy's own limit order, a take-profit and a stop-loss.
    ASSERT_TRUE(run(strategy->order(params(95.0))));
    // Take-profits and stop-losses are simply reduce-only orders on the closing side, here a Sell
    // limit at 110 and a Sell stop at 90. That sets them apart from the Buy limit at 95, which has
    // to survive.
    ASSERT_TRUE(run(strategy->order(OrderParams{OrderSide::Sell, 2.0, 110.0, std::nullopt, true, btc, std::nullopt})));
    ASSERT_TRUE(run(strategy->order(
        OrderParams{OrderSide::Sell, 2.0, std::nullopt, StopParams{90.0, Direction::Up}, true, btc, std::nullopt})));
    ASSERT_EQ(trader->pools()[btc].size(), 3u);

    // A partial close removes nothing (the fake books the closing order without filling it).
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 1.5, btc)));
    EXPECT_EQ(trader->pools()[btc].size(), 4u);

    // The whole close cancels the take-profit, the stop-loss and the partial close's order; its own closing order
    // stays to close all, beside the strategy's limit order.
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 2.0, btc)));
    ASSERT_EQ(trader->pools()[btc].size(), 2u);
    std::vector<std::string> left;
    for (const auto& [sequence, slot] : trader->pools()[btc]) left.push_back(slot.id);
    EXPECT_EQ(left, (std::vector<std::string>{"order-1", "order-5"}));
    // The removed orders went through the trader's cancel, one request for each, and were not just
    // dropped from the pool.
    EXPECT_EQ(trader->cancelled.size(), 3u);
}

TEST_F(CloseTest, ARefusedClosingOrderIsReportedAndLeavesTheProtectiveOrders) {
    auto strategy = strategy_over(true);
    add_trade(OrderSide::Buy, 2.0, 100.0);
    ASSERT_TRUE(run(strategy->order(OrderParams{OrderSide::Sell, 2.0, 110.0, std::nullopt, true, btc, std::nullopt})));
    // Only market orders are refused, so it is the closing order that fails. The limit take-profit
    // was booked before this and is not affected.
    trader->refuse = [](const auto& request) {
        return request.order_type.kind == zq_core::domain::OrderTypeKind::Market;
    };
    auto result = run(strategy->close(OrderSide::Buy, 2.0, btc));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "order refused");
    // The position is still open after the refusal, so removing the take-profit here would leave
    // it without its exit.
    EXPECT_EQ(trader->pools()[btc].size(), 1u);
}

TEST_F(CloseTest, OnAnExchangeTraderNoOrderPoolIsTouched) {
    auto strategy = strategy_over(false);
    add_trade(OrderSide::Sell, 2.0, 100.0);
    // This closes the whole short, the case in which a local trader also cancels protective
    // orders. On the exchange trader the result is a single Buy order.
    ASSERT_TRUE(run(strategy->close(OrderSide::Sell, 2.0, btc)));
    ASSERT_EQ(trader->placed.size(), 1u);
    EXPECT_EQ(trader->placed[0].side, OrderSide::Buy);
}

// A spot market has no reduce-only orders (its client refuses them): on a spot exchange trader the close is an
// ordinary sell of at most what the position holds.
TEST_F(CloseTest, OnASpotMarketTheCloseIsAnOrdinaryOrderOfAtMostThePosition) {
    auto strategy = strategy_over(false);
    // The exchange is set on the state after the trader is built, and close reads it from there to
    // decide whether reduce-only can be used.
    trader->state_mut().exchange = zq_core::domain::exchanges::BybitSpot;
    add_trade(OrderSide::Buy, 2.0, 100.0);
    ASSERT_TRUE(run(strategy->close(OrderSide::Buy, 5.0, btc)));
    ASSERT_EQ(trader->placed.size(), 1u);
    EXPECT_EQ(trader->placed[0].side, OrderSide::Sell);
    // The 5 asked for is cut to the 2 held. Elsewhere the quantity is sent as given because
    // reduce-only limits it, but an ordinary order has no such limit and would sell more than the
    // position.
    EXPECT_EQ(trader->placed[0].quantity, 2.0);
    EXPECT_FALSE(trader->placed[0].reduce_only);
}

// An exchange trader refuses it before sending, in the words of its refused orders and cancels.
TEST_F(CloseTest, AnUnknownSymbolFailsWithoutAborting) {
    // Both traders return an error for a symbol they do not know, but with different texts: the
    // local one reports the missing trades, the exchange one names the refused close.
    for (const auto& [local, text] :
         {std::pair{true,
                    "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (ETH/USDT)"},
          std::pair{false, "Close refused: ETH/USDT is not a symbol this trader was built with"}}) {
        auto strategy = strategy_over(local);
        auto result = run(strategy->close(OrderSide::Buy, 1.0, CurrencyPair{"ETH", "USDT"}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), text);
    }
    EXPECT_TRUE(trader->placed.empty());
}

}  // namespace
}  // namespace strategy_order_module_test
}  // namespace kestrelon::strategy
