// What the exchange trader delivers of what its order stream tells from its subscription on, the start's read of the
// open orders included: each execution once at its own price, an order first seen there as created, what the read
// counted as filled before the trader watched the account less what the exchange told since of the fills after the
// subscription (pushed, or listed over REST after the stream was down during the read); and executions whose figures
// cannot be what their order did, which never end, grow or resize it.

#include <algorithm>
#include <future>

#include "exchange_trader_executions_fixture.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader::exchange_trader_test {
namespace trader_exchange_trader_start_test {
namespace {

// e1 and then the rest of the order, 0.006 at 25950, leaving nothing.
const UnifiedFill rest_of_it = execution(4, 0.006, 25950, 0, 8);

class StartTest : public ExecutionsTest {
protected:
    // The account's open order ex-1 (0.01 at 26000) as the start's read lists it: `filled` for `value`.
    void listed(double filled, double value) {
        fakes->open_orders.assign(1, {});
        auto& open = fakes->open_orders[0];
        open.exchange_order_id = ExchangeOrderId("ex-1");
        open.client_order_id = ClientOrderId("client-ex-1");
        open.side = zq_core::domain::OrderSide::Buy;
        open.order_type = OrderType::limit();
        open.price = 26000;
        open.quantity = 0.01;
        open.filled_quantity = filled;
        open.filled_value = value;
    }

    // The trader subscribes its order stream; `during` is pushed while its read of the open orders is being
    // answered, which then answers what `listed` set; with `resumed`, the stream was down meanwhile and is back.
    void start_reading(const std::vector<Pushed>& during, bool resumed = false) {
        build_trader();
        if (HasFatalFailure()) return;
        platform::async::StopSource answer;
        fakes->hold_open_orders = answer.token();
        auto subscribing =
            platform::async::spawn_future(platform::async::runtime().executor(), trader->subscribe_order_update());
        support::eventually("the order stream and the read of the open orders", [&] {
            std::lock_guard lock(fakes->mutex);
            return fakes->push.has_value() && !fakes->open_order_asks.empty();
        });
        for (const Pushed& pushed : during) send(pushed);
        if (resumed) resume_after(zq_core::utils::now_utc());
        answer.fire();
        ASSERT_EQ(subscribing.wait_for(10s), std::future_status::ready);
        take(subscribing.get());
    }

    // Order ex-1's record as the stream pushes it when the order is placed: New, nothing filled.
    static UnifiedOrderUpdate new_record(int time) {
        UnifiedOrderUpdate update = order_in("ex-1", OrderStatus::Created);
        update.size = 0.01;
        update.remain_size = 0.01;
        update.price = 26000;
        update.updated_time = at(time);
        return update;
    }

    void expect_position(double quantity, double price) {
        const auto position = trader->position(CurrencyPair("BTC", "USDT"));
        ASSERT_TRUE(position.has_value());
        EXPECT_DOUBLE_EQ(position->long_.quantity, quantity);
        EXPECT_DOUBLE_EQ(position->long_.avg_price, price);
    }
};

// A limit buy of 0.01 rests on the account with nothing filled. The new trader subscribes its stream and reads the
// open orders; while the answer is on its way the order fills 0.004 at 26000 (e1 pushed, with its PartiallyFilled
// record or without), and the answer tells it, or was made before it; then the rest fills at 25950, or nothing more.
// Each fill is delivered once at its price, the order announced first as the stream's, and nothing waits.
TEST_F(StartTest, AFillToldWhileTheReadIsAnsweredIsTheTradersWhatTheReadTells) {
    const auto part_record = order_push(OrderStatus::PartiallyFilled, 0.004, 104, 5);
    struct Case {
        const char* what;
        double read_filled;
        std::vector<Pushed> during;
        bool rest_fills;
    };
    const std::vector<Case> cases{
        {"its execution, counted by the read, then the rest", 0.004, {{{e1}, {}}}, true},
        {"its execution and record, counted by the read, then the rest", 0.004, {{{e1}, {part_record}}}, true},
        {"its record before its execution, counted by the read", 0.004, {{{}, {part_record}}, {{e1}, {}}}, false},
        {"its execution, counted by the read, and nothing more", 0.004, {{{e1}, {}}}, false},
        {"its execution after the read was made", 0.0, {{{e1}, {part_record}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh();
        listed(c.read_filled, c.read_filled * 26000);
        start_reading(c.during);
        if (HasFatalFailure()) return;
        if (c.rest_fills) send({{rest_of_it}, {}});
        const auto told = c.rest_fills ? until_ended() : until_marker();
        if (c.rest_fills) {
            EXPECT_EQ(steps_of(told),
                      (std::vector<std::string>{"ex-1 Created 0", "ex-1 PartiallyFilled 0.004", "ex-1 Filled 0.01"}));
            EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
            expect_position(0.01, 25970);
        } else {
            EXPECT_EQ(steps_of(told), (std::vector<std::string>{"ex-1 Created 0", "ex-1 PartiallyFilled 0.004"}));
            EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000"}));
            expect_position(0.004, 26000);
        }
        EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
        run(trader->close());
    }
}

// The stream drops while the read is answered and e1 (0.004 at 26000) executes then, its pushes lost; the read counts
// it, or was answered before it. The recovery after the outage lists e1 (executed after the subscription), whether
// the stream is back before the read's answer or after it; then the rest fills at 25950. Each fill is delivered once
// at its price, the order announced first as the stream's, and nothing is said at WARN.
TEST_F(StartTest, AFillWhosePushesAreLostWhileTheReadIsAnsweredIsTheTradersAtItsPrice) {
    struct Case {
        const char* what;
        double read_filled;
        bool back_before_the_answer;
    };
    const std::vector<Case> cases{
        {"counted by the read, the stream back after its answer", 0.004, false},
        {"counted by the read, the stream back before its answer", 0.004, true},
        {"after the read's answer was made", 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh();
        listed(c.read_filled, c.read_filled * 26000);
        UnifiedOrderActivity after_the_outage;
        after_the_outage.open = {state_of("ex-1", OrderStatus::PartiallyFilled, 0.004, 104, -120, 5)};
        after_the_outage.fills = {e1};
        fakes->activity = after_the_outage;
        start_reading({}, c.back_before_the_answer);
        if (HasFatalFailure()) return;
        if (!c.back_before_the_answer) resume_after(zq_core::utils::now_utc());
        send({{rest_of_it}, {}});
        const auto told = until_ended();
        EXPECT_EQ(steps_of(told),
                  (std::vector<std::string>{"ex-1 Created 0", "ex-1 PartiallyFilled 0.004", "ex-1 Filled 0.01"}));
        EXPECT_EQ(std::ranges::count(told, std::string("e1"), &UnifiedOrderUpdate::fill_id), 1);
        EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
        expect_position(0.01, 25970);
        EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
        if (c.read_filled > 0) {
            EXPECT_TRUE(capture->logged({.level = Level::Info,
                                         .contains = "filled 0.004 after the order stream was subscribed that the "
                                                     "read of the open orders had counted"}))
                << capture->report();
        }
        run(trader->close());
    }
}

// e1 (0.004 at 26000) fills while the read is answered, which counts it, but its push comes only after a later
// execution's: one that ends the order (its fills add up with what the read counted), or not, or the order's cancel.
// e1 is still the trader's, delivered once at its price with the order's status as it is then; an outage after,
// REST listing every execution, books nothing again.
TEST_F(StartTest, ACountedExecutionPushedAfterALaterOneIsTheTradersAtItsPrice) {
    const auto cancelled = order_push(OrderStatus::Cancelled, 0.007, 181.7, 7);
    const auto filled = state_of("ex-1", OrderStatus::Filled, 0.01, 259.7, 0, 8);
    const std::vector<std::string> ended_steps{"ex-1 Filled 0.01", "ex-1 Filled 0.01"};
    const std::vector<std::string> ended_trades{"0.006@25950", "0.004@26000"};
    struct Case {
        const char* what;
        std::vector<Pushed> pushes;
        UnifiedOrderState listed_after;
        std::vector<UnifiedFill> executions_after;
        std::vector<std::string> steps;
        std::vector<std::string> trades;
        double position;
        double price;
    };
    const std::vector<Case> cases{
        {"after the execution that ends the order",
         {{{rest_of_it}, {}}, {{e1}, {}}},
         filled,
         {rest_of_it, e1},
         ended_steps,
         ended_trades,
         0.01,
         25970},
        {"after the execution and the record that end the order",
         {{{rest_of_it}, {order_push(OrderStatus::Filled, 0.01, 259.7, 8)}}, {{e1}, {}}},
         filled,
         {e1, rest_of_it},  // listed in another order
         ended_steps,
         ended_trades,
         0.01,
         25970},
        {"after one that leaves the order open, then the last",
         {{{e2}, {}}, {{e1}, {}}, {{e3}, {}}},
         state_of("ex-1", OrderStatus::Filled, 0.01, 259.1, 0, 7),
         {e3, e2, e1},
         {"ex-1 PartiallyFilled 0.007", "ex-1 PartiallyFilled 0.007", "ex-1 Filled 0.01"},
         {"0.003@25900", "0.004@26000", "0.003@25800"},
         0.01,
         25910},
        {"after the order was cancelled",
         {{{e2}, {cancelled}}, {{e1}, {}}},
         state_of("ex-1", OrderStatus::Cancelled, 0.007, 181.7, 0, 7),
         {e2, e1},
         {"ex-1 PartiallyFilled 0.007", "ex-1 Cancelled 0.007", "ex-1 Cancelled 0.007"},
         {"0.003@25900", "0.004@26000"},
         0.007,
         181.7 / 0.007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh();
        listed(0.004, 104);
        start_reading({});
        if (HasFatalFailure()) return;
        for (const Pushed& pushed : c.pushes) send(pushed);
        const auto told = until_marker();
        EXPECT_EQ(steps_of(told), c.steps);
        EXPECT_EQ(std::ranges::count(told, std::string("e1"), &UnifiedOrderUpdate::fill_id), 1);
        EXPECT_EQ(booked(), c.trades);
        expect_position(c.position, c.price);
        UnifiedOrderActivity listed_later;
        listed_later.changed = {c.listed_after};
        listed_later.open = {state_of("marker-" + std::to_string(markers), OrderStatus::Created, 0, 0, 0, 0)};
        listed_later.fills = c.executions_after;
        fakes->activity = listed_later;
        resume_after(at(0));
        EXPECT_TRUE(until_marker().empty());
        EXPECT_TRUE(booked().empty());
        expect_position(c.position, c.price);
        EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
        run(trader->close());
    }
}

// An order placed while the read is answered (its New record, its execution and its PartiallyFilled record pushed,
// the read listing it with its fill) is delivered created, then filled in part, its fill booked once.
TEST_F(StartTest, AnOrderPlacedWhileTheReadIsAnsweredIsDeliveredCreated) {
    listed(0.004, 104);
    start_reading({{{}, {new_record(1)}}, {{e1}, {}}, {{}, {order_push(OrderStatus::PartiallyFilled, 0.004, 104, 5)}}});
    if (HasFatalFailure()) return;
    const auto told = until_marker();
    EXPECT_EQ(steps_of(told), (std::vector<std::string>{"ex-1 Created 0", "ex-1 PartiallyFilled 0.004"}));
    EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000"}));
    expect_position(0.004, 26000);
    EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
}

// A run started after another: the open order had filled 0.007 (e1 and e2) before the stream was subscribed. Only
// e3, which the stream tells, is booked, and the order ends filled; after an outage, REST listing all three
// executions (e1 and e2 with their times before the subscription) delivers nothing more.
TEST_F(StartTest, ARestartBooksOnlyWhatItsReadDidNotCount) {
    const UnifiedFill e1_before = execution(1, 0.004, 26000, 0.006, -120);
    const UnifiedFill e2_before = execution(2, 0.003, 25900, 0.003, -119);
    listed(0.007, 181.7);
    start(false);
    if (HasFatalFailure()) return;
    send({{e3}, {}});
    send({{}, {order_push(OrderStatus::Filled, 0.01, 259.1, 7)}});
    const auto told = until_ended();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].fill_id, "e3");
    EXPECT_EQ(told[0].filled_size, 0.01);
    UnifiedOrderActivity listed_later;
    listed_later.changed = {state_of("ex-1", OrderStatus::Filled, 0.01, 259.1, 0, 7)};
    listed_later.open = {state_of("ex-9", OrderStatus::Created, 0, 0, 8, 8)};  // the marker of until_ended
    listed_later.fills = {e3, e2_before, e1_before};
    fakes->activity = listed_later;
    resume_after(at(0));
    EXPECT_TRUE(until_marker().empty());
    EXPECT_EQ(booked(), (std::vector<std::string>{"0.003@25800"}));
    expect_position(0.003, 25800);
    EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
}

// An open order had filled 0.002 before the stream was subscribed; e1 (0.004, leaving 0.004) fills while the read is
// answered, which counts 0.006. Only e1 and the rest are the trader's, each at its price.
TEST_F(StartTest, WhatTheReadCountedBeforeTheSubscriptionStaysItsOwn) {
    listed(0.006, 156);
    UnifiedFill first = e1;
    first.leaves_quantity = 0.004;
    UnifiedFill last = execution(4, 0.004, 25950, 0, 8);
    start_reading({{{first}, {}}});
    if (HasFatalFailure()) return;
    send({{last}, {}});
    const auto told = until_ended();
    EXPECT_EQ(steps_of(told), (std::vector<std::string>{"ex-1 PartiallyFilled 0.006", "ex-1 Filled 0.01"}));
    EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000", "0.004@25950"}));
    expect_position(0.008, 25975);
}

// Executions whose figures contradict the order's records: e1 telling an order quantity of 0.004 (its own leavesQty
// 0.006) ends nothing; executions beyond the order's quantity are set aside with a WARN and never grow it, a fourth
// after the order's end too; a late first execution telling the quantity from before an amendment does not resize
// the amended order, which ends when its executions add up to the amended quantity.
TEST_F(StartTest, AnExecutionsFigureThatContradictsTheOrdersRecordsNeverEndsGrowsOrResizesIt) {
    const auto amended = [](OrderStatus status, double filled, double value, int time) {
        UnifiedOrderUpdate update = order_push(status, filled, value, time);
        update.size = 0.007;
        update.remain_size = zq_core::utils::decimal_difference(0.007, filled);
        return update;
    };
    UnifiedFill small = e1;
    small.order_quantity = 0.004;
    UnifiedFill beyond = execution(5, 0.006, 25950, 0, 9);
    UnifiedFill fourth = execution(6, 0.001, 25700, 0, 9);
    UnifiedFill after_amendment = execution(7, 0.003, 25900, 0, 7);
    after_amendment.order_quantity = 0.007;
    struct Case {
        const char* what;
        std::vector<Pushed> pushes;
        std::vector<std::string> steps;
        std::vector<std::string> trades;
        std::optional<std::string> warned;
    };
    const std::vector<Case> cases{
        {"an order quantity below the order's",
         {{{small}, {}}, {{rest_of_it}, {}}},
         {"ex-1 PartiallyFilled 0.004", "ex-1 Filled 0.01"},
         {"0.004@26000", "0.006@25950"},
         std::nullopt},
        {"two executions adding up beyond the order's quantity",
         {{{execution(4, 0.006, 25950, 0.004, 8)}, {}}, {{beyond}, {}}, {{e1}, {}}},
         {"ex-1 PartiallyFilled 0.006", "ex-1 Filled 0.01"},
         {"0.006@25950", "0.004@26000"},
         "Order update of order ex-1 skipped: its filled quantity 0.012 is not a number from 0 to the order's "
         "quantity 0.01"},
        {"a fourth execution after the end",
         {{{e1, e2, e3}, {}}, {{fourth}, {}}},
         {"ex-1 PartiallyFilled 0.004", "ex-1 PartiallyFilled 0.007", "ex-1 Filled 0.01"},
         {"0.004@26000", "0.003@25900", "0.003@25800"},
         "Order update of order ex-1 skipped: its filled quantity 0.011 is not a number from 0 to the order's "
         "quantity 0.01"},
        {"a late first execution from before an amendment to 0.007",
         {{{}, {amended(OrderStatus::PartiallyFilled, 0.004, 104, 6)}}, {{after_amendment}, {}}, {{e1}, {}}},
         {"ex-1 PartiallyFilled 0.003", "ex-1 Filled 0.007"},
         {"0.003@25900", "0.004@26000"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh();
        start();
        if (HasFatalFailure()) return;
        for (const Pushed& pushed : c.pushes) send(pushed);
        auto told = until_ended();
        EXPECT_EQ(steps_of(told), c.steps);
        for (const auto& update : told) EXPECT_EQ(update.size, told.back().filled_size) << update.fill_id;
        EXPECT_EQ(booked(), c.trades);
        if (c.warned) {
            EXPECT_TRUE(capture->logged({.level = Level::Warn, .message = *c.warned})) << capture->report();
        } else {
            EXPECT_FALSE(capture->logged({.level = Level::Warn})) << capture->report();
        }
        run(trader->close());
    }
}

// The same through the outage recovery: REST lists e1 telling an order quantity of 0.004, then the rest; the order is
// filled in part, then filled.
TEST_F(StartTest, AnExecutionsContradictingQuantityListedByRestEndsNothing) {
    start();
    if (HasFatalFailure()) return;
    UnifiedFill small = e1;
    small.order_quantity = 0.004;
    UnifiedOrderActivity listed_after;
    listed_after.open = {state_of("ex-1", OrderStatus::PartiallyFilled, 0.004, 104, 0, 5)};
    listed_after.fills = {small};
    fakes->activity = listed_after;
    resume_after(at(0));
    auto recovered = deliveries(*trader, *updates, 1);
    EXPECT_EQ(steps_of(recovered), (std::vector<std::string>{"ex-1 PartiallyFilled 0.004"}));
    send({{rest_of_it}, {}});
    const auto told = until_ended();
    EXPECT_EQ(steps_of(told), (std::vector<std::string>{"ex-1 Filled 0.01"}));
    EXPECT_EQ(booked(), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
}

}  // namespace
}  // namespace trader_exchange_trader_start_test
}  // namespace kestrelon::trader::exchange_trader_test
