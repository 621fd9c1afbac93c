#include "kestrelon/trader/exchange/order_ledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {
namespace order_ledger_test {
namespace {

using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;

UtcTime at(int seconds) { return UtcTime(std::chrono::seconds(1'800'000'000 + seconds)); }

// Order "o-1" of 0.01 with `filled` filled, told by the execution `fill_id` (none: by its figures).
UnifiedOrderUpdate order(OrderStatus status, double filled, std::string fill_id = {}) {
    UnifiedOrderUpdate update;
    update.exchange = zq_core::domain::exchanges::BybitLinear;
    update.exchange_order_id = "o-1";
    update.size = 0.01;
    update.filled_size = filled;
    update.status = status;
    update.fill_id = std::move(fill_id);
    return update;
}

// An update of an execution delivered already is a repeat whatever figures it carries (one made by another path from
// an older picture of the order tells more filled than the ledger holds); another execution is news, and so is the
// first news's `before`.
TEST(OrderLedger, AnExecutionDeliveredAlreadyIsARepeatWhateverItsFigures) {
    OrderLedger ledger;
    std::optional<UnifiedOrderUpdate> before;
    EXPECT_EQ(ledger.admit(order(OrderStatus::PartiallyFilled, 0.004, "e1"), &before), Admission::News);
    EXPECT_FALSE(before.has_value());
    EXPECT_EQ(ledger.admit(order(OrderStatus::PartiallyFilled, 0.008, "e1")), Admission::Repeat);
    EXPECT_EQ(ledger.admit(order(OrderStatus::PartiallyFilled, 0.007, "e2"), &before), Admission::News);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->filled_size, 0.004);
    EXPECT_EQ(ledger.admit(order(OrderStatus::PartiallyFilled, 0.006)), Admission::Stale);
    EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e3")), Admission::News);
    EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e4")), Admission::Stale);
}

// What an order had filled when the trader read it counts the executions up to that figure: by what the order had
// filled after each (its quantity less what it left), else by their time.
TEST(OrderLedger, TheReadsFigureCountsTheExecutionsWithinIt) {
    OrderLedger ledger;
    UnifiedOrderUpdate read = order(OrderStatus::PartiallyFilled, 0.007);
    read.updated_time = at(0);
    ledger.filled_before(read, at(-1));
    const auto known = ledger.find("o-1");
    ASSERT_TRUE(known.has_value());
    const auto fill = [](std::optional<double> leaves, int time) {
        UnifiedFill out;
        out.quantity = 0.003;
        out.order_quantity = leaves ? std::optional<double>(0.01) : std::nullopt;
        out.leaves_quantity = leaves;
        out.time = at(time);
        return out;
    };
    EXPECT_TRUE(known->counted_by_read(fill(0.003, 10)));  // filled 0.007 after it
    EXPECT_FALSE(known->counted_by_read(fill(0.0, -10)));  // filled 0.01 after it
    EXPECT_TRUE(known->counted_by_read(fill(std::nullopt, -1)));
    EXPECT_FALSE(known->counted_by_read(fill(std::nullopt, 1)));
    // Its later news keeps the read's figure; an order the trader did not read counts none.
    EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e3")), Admission::News);
    EXPECT_TRUE(ledger.find("o-1")->counted_by_read(fill(0.003, 10)));
    OrderLedger other;
    other.admit(order(OrderStatus::PartiallyFilled, 0.004, "e1"));
    EXPECT_FALSE(other.find("o-1")->counted_by_read(fill(0.003, -10)));
}

// What the read counted is lowered by what the order stream tells (its fills are the trader's): the order's
// delivered figures count that much less, the updates delivered then carry the lower figure, and an order left with
// nothing filled before is one the stream has not told of yet.
TEST(OrderLedger, WhatTheStreamTellsLowersWhatTheReadCounted) {
    OrderLedger ledger;
    UnifiedOrderUpdate read = order(OrderStatus::PartiallyFilled, 0.007);
    read.filled_value = 181.7;
    read.updated_time = at(0);
    ledger.filled_before(read, at(-1));
    ledger.limit_filled_before("o-1", 0.008, 208.0);  // not below: nothing changes
    EXPECT_EQ(ledger.find("o-1")->before, 0.007);
    ledger.limit_filled_before("o-1", 0.004, 104.0);
    auto known = ledger.find("o-1");
    ASSERT_TRUE(known.has_value());
    EXPECT_TRUE(known->reported);
    EXPECT_EQ(known->before, 0.004);
    EXPECT_EQ(known->last.filled_size, 0.004);
    EXPECT_EQ(known->last.filled_value, 104.0);
    UnifiedOrderUpdate next = order(OrderStatus::PartiallyFilled, 0.007, "e2");
    ledger.mark_filled_before(next);
    EXPECT_EQ(next.filled_before, 0.004);
    EXPECT_EQ(next.filled_value_before, 104.0);
    ledger.limit_filled_before("o-1", 0.0, 0.0);
    known = ledger.find("o-1");
    EXPECT_FALSE(known->reported);
    EXPECT_EQ(known->last.status, OrderStatus::Created);
    UnifiedOrderUpdate unread = order(OrderStatus::PartiallyFilled, 0.004, "e1");
    OrderLedger other;
    other.mark_filled_before(unread);
    EXPECT_FALSE(unread.filled_before.has_value());
}

// A fill the read counted is the trader's when the stream told it, or when REST lists it with a time after the
// subscription (its pushes lost): the read's figure is lowered to what the order had filled before it, its value to
// nothing when nothing is left. One listed from before the subscription stays the read's.
TEST(OrderLedger, AFillAfterTheSubscriptionIsTheTradersWhetherPushedOrListed) {
    struct Case {
        const char* what;
        bool pushed;
        int time;
        std::optional<double> leaves;
        double given_back;
    };
    const std::vector<Case> cases{
        {"listed, executed before the subscription", false, -5, 0.006, 0.0},
        {"listed, executed after the subscription", false, 0, 0.006, 0.004},
        {"listed after the subscription, without its order's figures", false, 0, std::nullopt, 0.004},
        {"pushed, stamped before the subscription", true, -5, 0.006, 0.004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderLedger ledger;
        UnifiedOrderUpdate read = order(OrderStatus::PartiallyFilled, 0.004);
        read.filled_value = 104;
        read.updated_time = at(0);
        ledger.filled_before(read, at(-1));
        UnifiedFill e1;
        e1.exchange_order_id = zq_core::domain::ExchangeOrderId("o-1");
        e1.fill_id = "e1";
        e1.quantity = 0.004;
        e1.price = 26000;
        e1.time = at(c.time);
        if (c.leaves) {
            e1.order_quantity = 0.01;
            e1.leaves_quantity = *c.leaves;
        }
        EXPECT_EQ(ledger.limit_filled_before(e1, c.pushed), c.given_back);
        const auto known = ledger.find("o-1");
        ASSERT_TRUE(known.has_value());
        EXPECT_EQ(known->before, zq_core::utils::decimal_difference(0.004, c.given_back));
        if (c.given_back > 0) {
            EXPECT_EQ(known->before_value, 0.0);
            EXPECT_FALSE(known->reported);  // nothing of it is the read's: its next update announces it
            EXPECT_FALSE(known->counted_by_read(e1));
        } else {
            EXPECT_TRUE(known->counted_by_read(e1));
        }
    }
}

// What an update marks as filled before the trader watched the account is never booked; a later update marking less
// gives the difference back, booked at its own value.
TEST(BookedFills, WhatIsMarkedAsFilledBeforeIsNotBookedAndWhatIsGivenBackIs) {
    BookedFills booked;
    UnifiedOrderUpdate last = order(OrderStatus::Filled, 0.01, "e3");
    last.filled_value = 259.1;
    last.filled_before = 0.007;
    last.filled_value_before = 181.7;
    BookedFill fill = booked.book(last);
    EXPECT_DOUBLE_EQ(fill.quantity, 0.003);
    EXPECT_DOUBLE_EQ(fill.price, 25800);
    UnifiedOrderUpdate given_back = order(OrderStatus::Filled, 0.01, "e2");
    given_back.filled_value = 259.1;
    given_back.filled_before = 0.004;
    given_back.filled_value_before = 104;
    fill = booked.book(given_back);
    EXPECT_DOUBLE_EQ(fill.quantity, 0.003);
    EXPECT_DOUBLE_EQ(fill.price, 25900);
    UnifiedOrderUpdate again = order(OrderStatus::Filled, 0.01);
    again.filled_value = 259.1;
    EXPECT_EQ(booked.book(again).quantity, 0.0);
}

// An inverse order's value in the coin is taken as exactly as its average price gives it where its figure is that
// number as a float (1,000 over 27,000 reads back as 0.03703703703703704, which would book 26,999.99999999999); a
// figure that says more than the average (a rounded average, a value lowered by what was filled before) stands.
TEST(BookedFills, AnInverseFillIsBookedAtItsAveragesValueWhereTheFigureIsItsFloat) {
    const auto inverse = [](std::string id, double filled, double average, double value) {
        UnifiedOrderUpdate update = order(OrderStatus::PartiallyFilled, filled);
        update.exchange = zq_core::domain::exchanges::BybitInverse;
        update.exchange_order_id = std::move(id);
        update.size = 2000;
        update.price = average;
        update.filled_value = value;
        return update;
    };
    BookedFills booked;
    EXPECT_EQ(booked.book(inverse("a", 1000, 27000, 1000 / 27000.0)).price, 27000);
    EXPECT_EQ(booked.book(inverse("b", 100, 25000, 0.004)).price, 25000);
    // An average of two decimals: the value figure holds (200 for 0.009: the second 100 at 20,000).
    EXPECT_EQ(booked.book(inverse("b", 200, 22222.22, 0.009)).price, 20000);
}

// An order that ended is remembered whole for the time its owner gives, however many orders end meanwhile (its
// repeats are repeats, a stale push stale), and then its end alone, until the later time the owner gives and among the
// latest ends the ledger keeps: every update of it is a repeat or stale meanwhile, and news again once its end has gone
// too. An unfinished order is never let go, and the table walks the unfinished ones alone.
TEST(OrderLedger, AnEndedOrderIsRememberedWholeForItsTimeAndItsEndLongerAmongTheLatest) {
    using std::chrono::minutes;
    const UtcTime start = UtcTime{} + std::chrono::hours(24 * 365 * 50);
    const UtcTime later =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) + minutes(1);
    OrderLedger ledger(3);  // the ends of the latest 3 orders at most
    UnifiedOrderUpdate open = order(OrderStatus::Created, 0.0);
    open.exchange_order_id = "open";
    ASSERT_EQ(ledger.admit(open), Admission::News);
    for (int i = 0; i < 1000; ++i) {  // many orders end first: none is forgotten whole for their count
        UnifiedOrderUpdate other = order(OrderStatus::Filled, 0.01, "x" + std::to_string(i));
        other.exchange_order_id = "other-" + std::to_string(i);
        ASSERT_EQ(ledger.admit(other), Admission::News);
    }
    ASSERT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e1")), Admission::News);
    // Its execution told again (once its end alone is kept, it is as old as every update after the end).
    const auto repeats_and_stale = [&](const std::string& when, Admission execution_again) {
        SCOPED_TRACE(when);
        EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e1")), execution_again);
        EXPECT_EQ(ledger.admit(order(OrderStatus::PartiallyFilled, 0.004)), Admission::Stale);
        EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e2")), Admission::Stale);  // nothing after the end
        EXPECT_EQ(ledger.unfinished().size(), 1u);
    };
    repeats_and_stale("remembered whole", Admission::Repeat);
    EXPECT_EQ(ledger.forget_finished_before(start, start), 0u);  // nothing ended before then
    EXPECT_TRUE(ledger.find("o-1").has_value());
    EXPECT_FALSE(ledger.released_end("o-1").has_value());
    // Its owner lets go of the records of what ended before now (no list can still name them), not of the ends: all
    // but the latest 3 ends go for their count.
    EXPECT_EQ(ledger.forget_finished_before(later, start), 998u);
    EXPECT_FALSE(ledger.find("o-1").has_value());
    EXPECT_EQ(ledger.released_end("o-1"), OrderStatus::Filled);
    EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01)), Admission::Repeat);  // its end told again
    repeats_and_stale("its end alone remembered", Admission::Stale);
    EXPECT_TRUE(ledger.released_end("other-999").has_value());
    EXPECT_FALSE(ledger.released_end("other-997").has_value());
    EXPECT_EQ(ledger.admit([] {
        UnifiedOrderUpdate other = order(OrderStatus::Filled, 0.01, "x0");
        other.exchange_order_id = "other-0";
        return other;
    }()),
              Admission::News);
    // Then the ends go too: a repeat is news again.
    EXPECT_EQ(ledger.forget_finished_before(later, later), 0u);
    EXPECT_FALSE(ledger.released_end("o-1").has_value());
    EXPECT_TRUE(ledger.find("open").has_value());
    EXPECT_EQ(ledger.admit(order(OrderStatus::Filled, 0.01, "e1")), Admission::News);
}

}  // namespace
}  // namespace order_ledger_test
}  // namespace kestrelon::trader
