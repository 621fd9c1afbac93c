// What the exchange trader learns when its order stream is back after an outage, where the market's client tells
// the account's order activity (open orders, order history and fills since the outage began): each change of the
// account's orders once, each fill at its own price, in the order they happened.

#include <algorithm>
#include <future>
#include <thread>

#include "exchange_trader_executions_fixture.h"

namespace kestrelon::trader::exchange_trader_test {
namespace {

// Two limit buys rest; while the stream is down A fills whole and B fills 0.004 at 26000 and stays open. Each fill
// is delivered and booked at its own price, in the order they happened; B's later push books only what it adds.
TEST_F(OutageTest, APartFillOfAnOrderThatStaysOpenIsDeliveredAndEachPartBookedAtItsPrice) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    place_and_report(*trader, *updates, {"ex-1", "ex-2"});
    UnifiedOrderActivity activity;
    activity.open = {state_of("ex-2", OrderStatus::PartiallyFilled, 0.004, 104, 0, 12)};
    activity.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 260, 0, 10)};
    activity.fills = {fill_of("ex-2", 0.004, 26000, 12), fill_of("ex-1", 0.006, 26000, 10),
                      fill_of("ex-1", 0.004, 26000, 8)};
    fakes->activity = activity;

    resume_after(at(0));
    auto recovered = deliveries(*trader, *updates, 3);
    EXPECT_EQ(steps_of(recovered), (std::vector<std::string>{"ex-1 PartiallyFilled 0.004", "ex-1 Filled 0.01",
                                                             "ex-2 PartiallyFilled 0.004"}));
    ASSERT_EQ(recovered.size(), 3u);
    EXPECT_EQ(recovered[2].filled_value, 104.0);
    EXPECT_EQ(recovered[2].remain_size, 0.006);
    EXPECT_EQ(recovered[2].price, 26000);
    EXPECT_EQ(recovered[2].updated_time, at(12));
    // Asked from a little before the stream last heard the exchange, not before it began to watch the account.
    ASSERT_EQ(fakes->activity_asks.size(), 1u);
    EXPECT_EQ(fakes->activity_asks[0].first, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(fakes->activity_asks[0].second, at(-5));
    EXPECT_TRUE(fakes->order_asks.empty());  // every known order is in the answers

    // B fills the rest at 25950 on the stream: only what it adds is booked, at the price it traded.
    auto rest = order_in("ex-2", OrderStatus::Filled, 0.01);
    rest.size = 0.01;
    rest.remain_size = 0;
    rest.price = 25970;
    rest.filled_value = 259.7;
    push({rest});
    auto last = deliveries(*trader, *updates, 1);
    EXPECT_EQ(trades_of(*trades, 4),
              (std::vector<std::pair<double, double>>{{0.004, 26000}, {0.006, 26000}, {0.004, 26000}, {0.006, 25950}}));
    const auto position = trader->position(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->long_.quantity, 0.02);
    EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
}

// Orders the stream never told of, that opened (and some ended) while it was down: an order of another program on
// the account, a take-profit the exchange made at its entry's fill, an order placed during the outage whose push was
// lost. Each is delivered Created first, then each fill, every order's changes in the order they happened; one that
// did not change since the outage began (open since before the trader watched the account) is not news. A record
// that does not read costs only itself; a query refused for the rate limit is asked again.
TEST_F(OutageTest, OrdersItNeverSawAreDeliveredCreatedFirstAllInTheOrderTheyHappened) {
    auto trader = built();
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    place_and_report(*trader, *updates, {"ex-1"});
    // Placed while the stream was down, its push lost: "ex-2" (the fake's second placement).
    OrderRequest during;
    during.currency_pair = CurrencyPair("BTC", "USDT");
    during.order_type = OrderType::limit();
    during.quantity = 0.01;
    during.price = 26000;
    during.client_order_id = ClientOrderId("client-ex-2");
    ASSERT_TRUE(run(trader->place_order(during)).has_value());

    UnifiedOrderActivity activity;
    auto take_profit = state_of("tp", OrderStatus::Filled, 0.01, 280, 21, 30);
    take_profit.order.side = zq_core::domain::OrderSide::Sell;
    take_profit.order.price = 28000;
    take_profit.order.is_reduce_only = true;
    activity.changed = {take_profit, state_of("ex-1", OrderStatus::Filled, 0.01, 260, 0, 20),
                        state_of("other", OrderStatus::Filled, 0.01, 265, 3, 4)};
    activity.open = {state_of("ex-2", OrderStatus::Created, 0, 0, 25, 25),
                     state_of("before", OrderStatus::Created, 0, 0, -3600, -3600)};
    activity.fills = {fill_of("tp", 0.01, 28000, 30), fill_of("ex-1", 0.01, 26000, 20),
                      fill_of("other", 0.01, 26500, 4)};
    activity.unread = {{"garbled", "missing field `isLeverage`"}};
    fakes->activity = activity;
    fakes->refuse_activity = {
        zq_core::domain::to_general_error(zq_core::domain::ExchangeError::rate_limit(std::chrono::milliseconds(20)))};

    resume_after(at(1) + std::chrono::seconds(5));
    auto recovered = deliveries(*trader, *updates, 6);
    EXPECT_EQ(steps_of(recovered), (std::vector<std::string>{"other Created 0", "other Filled 0.01", "ex-1 Filled 0.01",
                                                             "tp Created 0", "ex-2 Created 0", "tp Filled 0.01"}));
    ASSERT_EQ(recovered.size(), 6u);
    EXPECT_EQ(recovered[0].client_order_id, "client-other");
    EXPECT_EQ(recovered[0].price, 26000);
    EXPECT_EQ(recovered[3].side, zq_core::domain::OrderSide::Sell);
    EXPECT_TRUE(recovered[3].is_reduce_only);
    EXPECT_EQ(recovered[5].price, 28000);
    EXPECT_EQ(trades_of(*trades, 3),
              (std::vector<std::pair<double, double>>{{0.01, 26500}, {0.01, 26000}, {0.01, 28000}}));
    EXPECT_EQ(fakes->activity_asks.size(), 2u);
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "The query of what changed on the orders of BTC/USDT after the order "
                                            "stream was down was refused for the exchange's rate limit: asked again "
                                            "in 50ms, the shortest wait (the exchange named a reset 20ms away)"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .message = "A record of order garbled of BTC/USDT did not read after the order stream "
                                            "was down (missing field `isLeverage`): what changed on it from that time "
                                            "may be missing"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .contains = "The order tp (client order id client-tp) of BTC/USDT, which the order "
                                             "stream had not told of, changed while it was down: Filled with 0.01 "
                                             "filled, as REST tells; delivered now"}))
        << capture->report();

    // Nothing is news twice: the same answers after the next outage deliver nothing; the next update is a marker.
    resume_after(at(1));
    push({order_in("ex-9", OrderStatus::Created)});
    auto next = next_of(*updates, "the marker's update");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-9");
}

// Nothing from before the trader began to watch the account is asked, whenever the stream last heard the exchange.
// Where the activity cannot be had, a WARN names the symbol, the span and the orders whose updates may be missing.
TEST_F(OutageTest, AnActivityThatCannotBeReadIsNamedWithTheOrdersAndTheSpan) {
    auto trader = built();
    ASSERT_TRUE(trader);
    const UtcTime before = std::chrono::time_point_cast<UtcTime::duration>(std::chrono::system_clock::now());
    auto updates = run(trader->subscribe_order_update());
    const UtcTime after = std::chrono::time_point_cast<UtcTime::duration>(std::chrono::system_clock::now());
    ASSERT_TRUE(updates.has_value());
    place_and_report(*trader, *updates, {"ex-1"});
    fakes->activity = UnifiedOrderActivity{};
    fakes->refuse_activity = {GeneralError("history unavailable")};
    resume_after(at(-3600));
    support::eventually("the WARN of the history that could not be read", [&] {
        return capture->logged({.level = Level::Warn,
                                .contains = "could not be read after the order stream was down (An error occurred "
                                            "while calling the exchange's rest API: history unavailable): the updates "
                                            "of order ex-1 (client order id client-ex-1) from that time may be "
                                            "missing"});
    });
    ASSERT_EQ(fakes->activity_asks.size(), 1u);
    const UtcTime since = fakes->activity_asks[0].second;
    EXPECT_TRUE(since >= before && since <= after);
    EXPECT_TRUE(
        capture->logged({.level = Level::Warn,
                         .contains = "What changed on the orders of BTC/USDT since " +
                                     platform::text::format_rfc3339(since, platform::text::FractionDigits::Millis) +
                                     " could not be read"}))
        << capture->report();
}

// A recovery whose answers cannot be had keeps asking at its slower pace, also when its later tries fail too: one
// WARN, an INFO line per failed try, and what it missed is delivered once it reads.
TEST_F(OutageTest, ARecoveryWhoseRetriesFailTooKeepsAskingUntilItReads) {
    ExchangeTraderOptions options;
    options.recovery_retry_period = 20ms;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    ASSERT_TRUE(updates.has_value());
    place_and_report(*trader, *updates, {"ex-1"});
    UnifiedOrderActivity activity;
    activity.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 260, 0, 10)};
    activity.fills = {fill_of("ex-1", 0.01, 26000, 10)};
    fakes->activity = activity;
    fakes->refuse_activity = {GeneralError("history unavailable"), GeneralError("history unavailable"),
                              GeneralError("history unavailable")};
    resume_after(at(0));
    auto recovered = deliveries(*trader, *updates, 1);
    EXPECT_EQ(steps_of(recovered), (std::vector<std::string>{"ex-1 Filled 0.01"}));
    EXPECT_EQ(fakes->activity_asks.size(), 4u);
    EXPECT_EQ(capture->count({.level = Level::Warn, .contains = "could not be read after the order stream was down"}),
              1u)
        << capture->report();
    EXPECT_EQ(capture->count({.level = Level::Info, .contains = "still could not be read"}), 2u) << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info, .contains = "is read now"})) << capture->report();
}

// What is kept of an order that ended is released once its time is up, never while a read of the stream's waits: ex-1
// fills and is booked; the stream comes back from an outage, and its recovery cannot read while the stream delivers
// ex-2's changes long after ex-1's end; the recovery, read at last, lists ex-1's end again: no news, booked once. Once
// it has read, ex-2's next change releases ex-1 (its end too, kept as briefly here), whose end told again is news.
TEST_F(OutageTest, WhatIsKeptOfAnEndedOrderIsReleasedOnlyOnceNothingCanAskOfItAgain) {
    ExchangeTraderOptions options;
    options.recovery_retry_period = 20ms;
    options.ended_orders_kept_for = 1ms;
    options.ended_repeats_kept_for = 1ms;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    place_and_report(*trader, *updates, {"ex-1", "ex-2"});
    UnifiedOrderUpdate filled = order_in("ex-1", OrderStatus::Filled, 0.01);
    filled.size = 0.01;
    filled.remain_size = 0;
    filled.price = 26000;
    filled.filled_value = 260;
    push({filled});
    EXPECT_EQ(steps_of(deliveries(*trader, *updates, 1)), (std::vector<std::string>{"ex-1 Filled 0.01"}));
    UnifiedOrderActivity activity;
    activity.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 260, 0, 10)};
    activity.open = {state_of("ex-2", OrderStatus::Created, 0, 0, 0, 0)};
    activity.fills = {fill_of("ex-1", 0.01, 26000, 10)};
    fakes->activity = activity;
    fakes->refuse_activity = {GeneralError("history unavailable"), GeneralError("history unavailable")};
    // ex-2's price changes, pushed while the recovery waits to read again.
    const auto moved = [&](double price) {
        UnifiedOrderUpdate amended = order_in("ex-2", OrderStatus::Created);
        amended.size = 0.01;
        amended.remain_size = 0.01;
        amended.price = price;
        return amended;
    };
    resume_after(at(0));
    for (const double price : {26100.0, 26200.0}) {
        std::this_thread::sleep_for(5ms);
        push({moved(price)});
    }
    EXPECT_EQ(steps_of(deliveries(*trader, *updates, 2)),
              (std::vector<std::string>{"ex-2 Created 0", "ex-2 Created 0"}));
    support::eventually("the recovery read",
                        [&] { return capture->logged({.level = Level::Info, .contains = "is read now"}); });
    EXPECT_EQ(trades_of(*trades, 1), (std::vector<std::pair<double, double>>{{0.01, 26000}}));
    std::this_thread::sleep_for(5ms);
    push({moved(26300)});  // the recovery delivered nothing of ex-1 before it
    EXPECT_EQ(steps_of(deliveries(*trader, *updates, 1)), (std::vector<std::string>{"ex-2 Created 0"}));
    push({filled});
    EXPECT_EQ(steps_of(deliveries(*trader, *updates, 1)), (std::vector<std::string>{"ex-1 Filled 0.01"}));
}

// A stream that tells every fill as an execution: each execution is one update and one trade at its price, whether
// it comes before or after the order's push, which adds nothing; a push whose executions do not come within the wait
// has its symbol asked over REST, and what no execution explains is one fill at its average, said at WARN. One that
// no list of REST names either is told as the stream told it, and nothing says the stream was down.
TEST_F(OutageTest, OnAStreamOfExecutionsEachFillIsOneUpdateWhicheverComesFirst) {
    fakes->stream_tells_fills = true;
    ExchangeTraderOptions options;
    options.fill_wait = 50ms;
    options.recheck_wait = 10ms;
    auto trader = built(params_with({"candles-1m-BTC/USDT-bybit_linear"}), exchanges::BybitLinear, options);
    ASSERT_TRUE(trader);
    auto updates = run(trader->subscribe_order_update());
    auto trades = run(trader->subscribe_trade());
    ASSERT_TRUE(updates && trades);
    place_and_report(*trader, *updates, {"ex-1", "ex-2", "ex-3"});
    const auto push_fills = [&](std::vector<UnifiedFill> fills) {
        ASSERT_TRUE(fakes->push->send(OrderBatch{{}, false, std::nullopt, std::move(fills)}).has_value());
    };
    const auto order_push = [](const std::string& id, OrderStatus status, double filled, double value) {
        auto update = order_in(id, status, filled);
        update.size = 0.01;
        update.remain_size = 0.01 - filled;
        update.price = value / filled;
        update.filled_value = value;
        return update;
    };
    // The push first, then its execution; then an execution first, then its push.
    push({order_push("ex-1", OrderStatus::PartiallyFilled, 0.004, 104)});
    push_fills({fill_of("ex-1", 0.004, 26000, 5)});
    push_fills({fill_of("ex-1", 0.006, 25950, 6)});
    push({order_push("ex-1", OrderStatus::Filled, 0.01, 259.7)});
    // A push whose execution never comes: REST lists none either.
    UnifiedOrderActivity activity;
    activity.open = {state_of("ex-2", OrderStatus::PartiallyFilled, 0.003, 78, 0, 7)};
    fakes->activity = activity;
    push({order_push("ex-2", OrderStatus::PartiallyFilled, 0.003, 78)});
    // One that no list names at all (Bybit's lists may lag behind its pushes).
    push({order_push("ex-3", OrderStatus::PartiallyFilled, 0.002, 52)});

    auto told = deliveries(*trader, *updates, 4);
    std::ranges::stable_sort(told, {}, &UnifiedOrderUpdate::exchange_order_id);
    EXPECT_EQ(steps_of(told), (std::vector<std::string>{"ex-1 PartiallyFilled 0.004", "ex-1 Filled 0.01",
                                                        "ex-2 PartiallyFilled 0.003", "ex-3 PartiallyFilled 0.002"}));
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0].fill_id, "fill-ex-1-5");
    EXPECT_EQ(told[1].fill_id, "fill-ex-1-6");
    EXPECT_TRUE(told[2].fill_from_totals);
    EXPECT_TRUE(told[3].fill_from_totals);
    auto booked = trades_of(*trades, 4);
    std::ranges::sort(booked);
    EXPECT_EQ(booked,
              (std::vector<std::pair<double, double>>{{0.002, 26000}, {0.003, 26000}, {0.004, 26000}, {0.006, 25950}}));
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .contains = "The order ex-2 (client order id client-ex-2) of BTC/USDT has filled "
                                             "0.003 that no execution the exchange lists explains"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "The order ex-3 (client order id client-ex-3) of BTC/USDT is named by no "
                                            "list of orders or executions over REST: what the order stream told of "
                                            "it stands"}))
        << capture->report();
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .contains = "The order ex-3 (client order id client-ex-3) of BTC/USDT has filled "
                                             "0.002 that no execution the exchange lists explains"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "while the order stream was down"})) << capture->report();
    // Nothing more: the next update is a marker's.
    push({order_in("ex-9", OrderStatus::Created)});
    auto next = next_of(*updates, "the marker's update");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->exchange_order_id, "ex-9");
}

// However its executions become known (late, reordered, in one push, listed by REST alone, before its order's push
// or with none), each is delivered once at its price, and the order ends `filled` once they add up to 0.01: never on
// the one that left nothing, and never with a remainder.
TEST_F(ExecutionsTest, AnOrdersFillsAreAllItsExecutionsAndItEndsWhenTheyAddUp) {
    const auto partly = order_push(OrderStatus::PartiallyFilled, 0.004, 104, 5);
    const auto filled = order_push(OrderStatus::Filled, 0.01, 259.1, 7);
    UnifiedOrderActivity listed;
    listed.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 259.1, 0, 7)};
    listed.fills = {e3, e2, e1};
    struct Case {
        const char* what;
        std::vector<Pushed> pushes;
        std::optional<UnifiedOrderActivity> rest;
    };
    const std::vector<Case> cases{
        {"the middle one a second late", {{{}, {partly}}, {{e1}, {}}, {{e3}, {}}, {{}, {filled}}, {{e2}, {}}}, {}},
        {"the last two in one push, reversed", {{{e1}, {}}, {{e3, e2}, {}}, {{}, {filled}}}, {}},
        {"the middle one's push lost, REST listing it", {{{e1}, {}}, {{e3}, {}}, {{}, {filled}}}, listed},
        {"before their order's push", {{{e2}, {}}, {{e3}, {}}, {{e1}, {}}, {{}, {partly, filled}}}, {}},
        {"with no order push", {{{e1}, {}}, {{e3}, {}}, {{e2}, {}}}, {}},
        {"the middle one and the order's pushes lost, REST listing it", {{{e1}, {}}, {{e3}, {}}}, listed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh();
        start();
        if (HasFatalFailure()) return;
        if (c.rest) fakes->activity = *c.rest;
        for (const Pushed& pushed : c.pushes) send(pushed);
        const auto told = until_ended();
        std::vector<std::string> ids;
        for (const auto& update : told) {
            if (!update.fill_id.empty()) ids.push_back(update.fill_id);
            EXPECT_FALSE(update.fill_from_totals);
        }
        std::ranges::sort(ids);
        EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e2", "e3"}));
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().filled_size, 0.01);
        EXPECT_EQ(told.back().remain_size, 0.0);
        std::vector<std::pair<double, double>> booked = trades_of(*trades, 3);
        std::ranges::sort(booked);
        EXPECT_EQ(booked, (std::vector<std::pair<double, double>>{{0.003, 25800}, {0.003, 25900}, {0.004, 26000}}));
        const auto position = trader->position(CurrencyPair("BTC", "USDT"));
        ASSERT_TRUE(position.has_value());
        EXPECT_DOUBLE_EQ(position->long_.quantity, 0.01);
        EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
        run(trader->close());
    }
}

// A push whose executions do not come, and whose symbol's read over REST then fails, is asked again as a query refused
// for the rate limit is (after 1 s), not at an outage's pace (every minute), until its executions are known; the WARN
// says so, and nothing says the stream was down: on a spot account as on a linear one.
TEST_F(ExecutionsTest, AHeldPushWhoseReadFailsIsAskedAgainUntilItsFillsAreKnown) {
    for (const auto exchange : {exchanges::BybitSpot, exchanges::BybitLinear}) {
        SCOPED_TRACE(zq_core::domain::exchange_name(exchange));
        afresh();
        market = exchange;
        start();
        if (HasFatalFailure()) return;
        UnifiedOrderActivity listed;
        listed.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 259.1, 0, 7)};
        listed.fills = {e3, e2, e1};
        fakes->activity = listed;
        fakes->refuse_activity = {GeneralError("history unavailable")};
        send({{}, {order_push(OrderStatus::Filled, 0.01, 259.1, 7)}});
        const auto told = until_ended();
        std::vector<std::string> ids;
        for (const auto& update : told) {
            if (!update.fill_id.empty()) ids.push_back(update.fill_id);
            EXPECT_FALSE(update.fill_from_totals);
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e2", "e3"}));
        EXPECT_EQ(fakes->activity_asks.size(), 2u);
        EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000", "0.003@25900", "0.003@25800"}));
        EXPECT_TRUE(capture->logged(
            {.level = Level::Warn,
             .contains = "could not be read for fills the order stream told without executions (An error occurred "
                         "while calling the exchange's rest API: history unavailable): the fills the order stream "
                         "told of order ex-1 (client order id client-ex-1) wait until it is read; asked again in 1s, "
                         "then less often, until it is read"}))
            << capture->report();
        EXPECT_FALSE(capture->logged({.contains = "stream was down"})) << capture->report();
        EXPECT_FALSE(capture->logged({.contains = "subscribed again"})) << capture->report();
        run(trader->close());
    }
}

// A push that waits for its executions is never replaced by an older one: with no execution anywhere, a Filled
// push and then an older PartiallyFilled one give `filled`, told from the order's figures once REST lists none, and
// its WARN is written as it is delivered.
TEST_F(ExecutionsTest, AHeldPushIsNeverReplacedByAnOlderOne) {
    start();
    UnifiedOrderActivity none;
    none.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 259.1, 0, 7)};
    fakes->activity = none;
    send({{}, {order_push(OrderStatus::Filled, 0.01, 259.1, 7)}});
    send({{}, {order_push(OrderStatus::PartiallyFilled, 0.004, 104, 5)}});
    const auto told = until_ended();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].fill_from_totals);
    EXPECT_EQ(trades_of(*trades, 1), (std::vector<std::pair<double, double>>{{0.01, 25910}}));
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "The order ex-1 (client order id client-ex-1) of BTC/USDT has filled 0.01 "
                                          "that no execution the exchange lists explains: told as one fill at the "
                                          "average price of that part, 25910"}),
              1u)
        << capture->report();
}

// The same where the older push tells as much filled: a Cancelled push with 0.004 filled (at 7 s), then an older
// PartiallyFilled one with 0.004 (at 5 s), both waiting for the execution; once it comes, the order ends cancelled.
TEST_F(ExecutionsTest, AHeldPushIsNeverReplacedByAnOlderOneTellingAsMuchFilled) {
    start();
    send({{}, {order_push(OrderStatus::Cancelled, 0.004, 104, 7)}});
    send({{}, {order_push(OrderStatus::PartiallyFilled, 0.004, 104, 5)}});
    send({{e1}, {}});
    const auto told = until_ended();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().status, OrderStatus::Cancelled);
    EXPECT_EQ(told.back().filled_size, 0.004);
    EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000"}));
}

}  // namespace
}  // namespace kestrelon::trader::exchange_trader_test
