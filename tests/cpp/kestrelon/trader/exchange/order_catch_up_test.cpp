/*
 * Feeds hand-built pictures of an order to catch_up and compares the updates it makes with the
 * ones the order stream should have delivered. A picture joins three sources: what was last
 * delivered, the state the exchange lists and the executions it lists. The small builders at the
 * top make those parts for one order, "o-1", with times as second offsets from a common base, and
 * told() flattens the resulting updates into strings that a table can hold. Later tests look at
 * fields those strings leave out, pass the inverse updates on to BookedFills, and check how
 * in_time_order merges the updates of several orders.
 */
#include "kestrelon/trader/exchange/order_catch_up.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kestrelon/trader/exchange/order_ledger.h"
#include "platform/text/float.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader {
namespace {

using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedOrderState;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;
namespace exchanges = zq_core::domain::exchanges;

// Every time is an offset from one fixed base, so results never depend on the clock; a negative
// offset lies before the order's creation at 0.
UtcTime at(int seconds) { return UtcTime(std::chrono::seconds(1'800'000'000 + seconds)); }

// Order "o-1" of 0.01 at 26000 as the exchange tells it: `status`, `filled` for `value`, created at 0, changed at 9.
UnifiedOrderState state(OrderStatus status, double filled, std::optional<double> value) {
    // The price stays 26000 whatever `value` says: it is the order's own price, while the average
    // comes from value over filled, as 259.7 / 0.01 = 25970.
    UnifiedOrderState out;
    out.order.exchange_order_id = ExchangeOrderId("o-1");
    out.order.client_order_id = ClientOrderId("c-1");
    out.order.price = 26000;
    out.order.quantity = 0.01;
    out.order.filled_quantity = filled;
    out.order.filled_value = value;
    out.status = status;
    out.created_time = at(0);
    // No execution in the table of cases below happens at 9, so an expected "t9" there can only
    // come from this state and not from a fill.
    out.updated_time = at(9);
    return out;
}

// A fill of "o-1", its value as the exchange writes it (to the cent).
UnifiedFill fill(double quantity, double price, int time) {
    // The fields are given by position, so their order must follow UnifiedFill. The id is made
    // from the time: the fill at 8 is "f-8", and two fills of one picture need different times to
    // count as different executions.
    return UnifiedFill{ExchangeOrderId("o-1"),
                       ClientOrderId("c-1"),
                       "f-" + std::to_string(time),
                       price,
                       quantity,
                       std::round(quantity * price * 100) / 100,
                       at(time)};
}

// `fill` telling its order's quantity and what it left.
UnifiedFill told_of_order(UnifiedFill fill, double order_quantity, double leaves) {
    // `fill` is a copy, which keeps the caller's own fill without these two figures.
    fill.order_quantity = order_quantity;
    fill.leaves_quantity = leaves;
    return fill;
}

// What the stream last delivered of "o-1": `status` with `filled` filled (of which the executions `ids`; the rest
// came without an execution's id).
KnownOrder known(OrderStatus status, double filled, bool reported = true, std::vector<std::string> ids = {},
                 double named = 0) {
    // No filled value is set, even when `filled` is above 0. The value of the part already
    // delivered therefore has to be found from the listed executions: 0.004 delivered, then 0.006
    // at 25950, is told as 259.7 because the 0.004 is matched to the execution at 26000, worth
    // 104.
    UnifiedOrderUpdate last;
    last.symbol = CurrencyPair("BTC", "USDT");
    last.exchange = exchanges::BybitLinear;
    last.exchange_order_id = "o-1";
    last.client_order_id = "c-1";
    last.size = 0.01;
    last.price = 26000;
    last.status = status;
    last.filled_size = filled;
    last.updated_time = at(-60);
    KnownOrder out{last, reported};
    out.fill_ids = {ids.begin(), ids.end()};
    // `named` must be the summed quantity of the executions in `ids`. With 0.004 filled by "f-1"
    // and 0.004 named, nothing is left unnamed; with no ids the whole 0.004 is, and it has to be
    // matched to executions by quantity.
    out.unnamed = filled - named;
    return out;
}

// "<status> <filled> <value> @<price> t<seconds>" of each update.
std::vector<std::string> told(const std::vector<UnifiedOrderUpdate>& updates) {
    std::vector<std::string> out;
    for (const auto& u : updates) {
        // The first operand is made a std::string so that the chain of + joins text. A missing
        // value prints as "-", which keeps it distinct from a value of 0. Execution ids and the
        // mark for figures taken from totals are not printed, so a test of those must read the
        // updates themselves.
        out.push_back(std::string(zq_core::domain::name(u.status)) + " " +
                      platform::text::float_display(u.filled_size) + " " +
                      (u.filled_value ? platform::text::float_display(*u.filled_value) : "-") + " @" +
                      platform::text::float_display(u.price) + " t" +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(u.updated_time - at(0)).count()));
    }
    return out;
}

// Each case runs on its own through the same context, and its name is printed on a mismatch, so
// one failing case does not hide the next.
TEST(OrderCatchUp, TellsWhatAnOrderDidAsTheLostPushesWouldHave) {
    struct Case {
        const char* name;
        // Filled in the order: last delivered, listed state, executions. A nullopt in the first
        // place is an order never delivered, in the second one that no list names.
        OrderPicture picture;
        // Filled, value and price are running totals and their average, not the single fill's
        // figures. After 104 for 0.004, a fill of 0.003 at 25950 adds 77.85, giving 181.85 for
        // 0.007 and an average of 25978.57. An empty list asserts that nothing at all is told.
        std::vector<std::string> expected;
    };
    // Executions are mostly listed newest first and the expected updates run oldest first, so
    // these cases also pin the sorting by time. Two fills at 12 and 13 show why the order matters:
    // 104 + 52.2 gives 156.2 for 0.006, then + 51.8 gives 208 for 0.008. An end without a new
    // fill, such as a cancel, is an update of its own with unchanged figures.
    const std::vector<Case> cases = {
        {"a part fill of a known order that stays open: one update at the fill's price",
         {known(OrderStatus::Created, 0), state(OrderStatus::PartiallyFilled, 0.004, 104), {fill(0.004, 26000, 5)}},
         {"PartiallyFilled 0.004 104 @26000 t5"}},
        {"an order never seen: created first, then each fill; the last one fills it",
         {std::nullopt, state(OrderStatus::Filled, 0.01, 259.7), {fill(0.006, 25950, 7), fill(0.004, 26000, 3)}},
         {"Created 0 - @26000 t0", "PartiallyFilled 0.004 104 @26000 t3", "Filled 0.01 259.7 @25970 t7"}},
        {"the trader's own placement whose push was lost, open with a part fill: created, then the part",
         {known(OrderStatus::Created, 0, false),
          state(OrderStatus::PartiallyFilled, 0.004, 104),
          {fill(0.004, 26000, 4)}},
         {"Created 0 - @26000 t0", "PartiallyFilled 0.004 104 @26000 t4"}},
        {"an execution delivered already (its id) gives nothing; the next one adds to what was delivered",
         {known(OrderStatus::PartiallyFilled, 0.004, true, {"f-1"}, 0.004),
          state(OrderStatus::Filled, 0.01, 259.7),
          {fill(0.004, 26000, 1), fill(0.006, 25950, 6)}},
         {"Filled 0.01 259.7 @25970 t6"}},
        {"what a stream that names no executions delivered explains the oldest ones",
         {known(OrderStatus::PartiallyFilled, 0.004),
          state(OrderStatus::Filled, 0.01, 259.7),
          {fill(0.006, 25950, 6), fill(0.004, 26000, 1)}},
         {"Filled 0.01 259.7 @25970 t6"}},
        {"a fill while the answers were read: the open orders tell less than the executions, and take nothing back",
         {known(OrderStatus::Created, 0),
          state(OrderStatus::PartiallyFilled, 0.004, 104),
          {fill(0.003, 25950, 11), fill(0.004, 26000, 3)}},
         {"PartiallyFilled 0.004 104 @26000 t3", "PartiallyFilled 0.007 181.85 @25978.571428571428 t11"}},
        {"two fills while the answers were read: each at its own price",
         {known(OrderStatus::Created, 0),
          state(OrderStatus::PartiallyFilled, 0.004, 104),
          {fill(0.002, 25900, 13), fill(0.002, 26100, 12), fill(0.004, 26000, 3)}},
         {"PartiallyFilled 0.004 104 @26000 t3", "PartiallyFilled 0.006 156.2 @26033.333333333332 t12",
          "PartiallyFilled 0.008 208 @26000 t13"}},
        {"an order no list names yet, known by its executions alone",
         {std::nullopt, std::nullopt, {fill(0.01, 25990, 4)}},
         {"Created 0 - @25990 t4", "Filled 0.01 259.9 @25990 t4"}},
        {"known by an execution whose order quantity (0.004) its own leavesQty (0.006) contradicts: not ended",
         {std::nullopt, std::nullopt, {told_of_order(fill(0.004, 26000, 4), 0.004, 0.006)}},
         {"Created 0 - @26000 t4", "PartiallyFilled 0.004 104 @26000 t4"}},
        {"a known order of 0.01 and an execution telling an order quantity of 0.004: the records' quantity holds",
         {known(OrderStatus::Created, 0),
          state(OrderStatus::PartiallyFilled, 0.004, 104),
          {told_of_order(fill(0.004, 26000, 4), 0.004, 0.006)}},
         {"PartiallyFilled 0.004 104 @26000 t4"}},
        {"a part fill, then cancelled: the fill, then the end",
         {known(OrderStatus::Created, 0),
          state(OrderStatus::PartiallyFilledCancelled, 0.004, 104),
          {fill(0.004, 26000, 2)}},
         {"PartiallyFilled 0.004 104 @26000 t2", "PartiallyFilledCancelled 0.004 104 @26000 t9"}},
        {"no fills listed (a market whose client lists none): the state alone, at its average",
         {known(OrderStatus::Created, 0), state(OrderStatus::PartiallyFilled, 0.004, 104), {}},
         {"PartiallyFilled 0.004 104 @26000 t9"}},
        {"nothing changed: nothing told", {known(OrderStatus::Created, 0), state(OrderStatus::Created, 0, 0), {}}, {}},
        {"a conditional order never seen, not triggered: announced as it is",
         {std::nullopt, state(OrderStatus::Untriggered, 0, 0), {}},
         {"Untriggered 0 - @26000 t0"}},
        {"the history tells more than the executions: the parts they give, then the rest at its average",
         {known(OrderStatus::Created, 0), state(OrderStatus::Filled, 0.01, 259.7), {fill(0.004, 26000, 8)}},
         {"PartiallyFilled 0.004 104 @26000 t8", "Filled 0.01 259.7 @25970 t9"}},
    };
    for (const Case& c : cases) {
        const CatchUpContext context{CurrencyPair("BTC", "USDT"), exchanges::BybitLinear, false, at(100)};
        // The third argument is left out, which settles: the last case has figures beyond its
        // executions and still expects updates, where the next test gets none by passing false.
        EXPECT_EQ(told(catch_up(c.picture, context).updates), c.expected) << c.name;
    }
}

// Where the lists disagree (the figures tell more than the executions, or no list names the order), nothing of the
// order is told unless asked to settle; the part no execution explains is marked as known only from the figures.
TEST(OrderCatchUp, ListsThatDisagreeAreToldOnlyWhenSettled) {
    const CatchUpContext context{CurrencyPair("BTC", "USDT"), exchanges::BybitLinear, false, at(100)};
    // The state tells 0.01 filled for 259.7 and the one execution explains 0.004 for 104, so 0.006
    // worth 155.7 has no execution behind it.
    const OrderPicture behind{
        known(OrderStatus::Created, 0), state(OrderStatus::Filled, 0.01, 259.7), {fill(0.004, 26000, 8)}};
    const CaughtUp waiting = catch_up(behind, context, false);
    EXPECT_TRUE(waiting.disagrees);
    EXPECT_TRUE(waiting.updates.empty());
    const CaughtUp settled = catch_up(behind, context, true);
    // An assertion that stops the test, since the lines below index both updates.
    ASSERT_EQ(settled.updates.size(), 2u);
    EXPECT_EQ(settled.updates[0].fill_id, "f-8");
    EXPECT_FALSE(settled.updates[0].fill_from_totals);
    EXPECT_TRUE(settled.updates[1].fill_id.empty());
    EXPECT_TRUE(settled.updates[1].fill_from_totals);
    // The other kind of disagreement: the execution is there, but neither a delivered record nor a
    // listed state names its order.
    EXPECT_TRUE(catch_up({std::nullopt, std::nullopt, {fill(0.01, 25990, 4)}}, context, false).disagrees);
    // The counterpart: 0.004 listed and 0.004 executed agree, so an order that is merely still
    // open is not held back.
    EXPECT_FALSE(
        catch_up(
            {known(OrderStatus::Created, 0), state(OrderStatus::PartiallyFilled, 0.004, 104), {fill(0.004, 26000, 3)}},
            context, false)
            .disagrees);
}

// An inverse order's executions are valued at their own prices, not at their figures in the coin, which Bybit writes
// to 8 decimals: 1 contract at 27,000 is "0.00003704" (26,997.84). Booked, each fill is at its price (the last but
// for a float's last digits: what is booked before it, in the coin, has no float of its own).
TEST(OrderCatchUp, AnInverseOrdersExecutionsAreValuedAtTheirPricesNotTheirRoundedFigures) {
    // fill() computes quantity times price, which is wrong for a contract valued in the coin
    // (quantity over price), so the value is replaced by the rounded figure.
    const auto inverse_fill = [](double quantity, double price, double value, int time) {
        UnifiedFill out = fill(quantity, price, time);
        out.value = value;
        return out;
    };
    KnownOrder created = known(OrderStatus::Created, 0);
    created.last.exchange = exchanges::BybitInverse;
    created.last.symbol = CurrencyPair("BTC", "USD");
    created.last.size = 2000;
    // The listed total is the sum of the three rounded figures, 0.04 + 0.037 + 0.00003704, so
    // lists and executions agree.
    UnifiedOrderState listed = state(OrderStatus::Filled, 2000, 0.07703704);
    listed.order.quantity = 2000;
    // Listed newest first, so updates[0] is the single contract, updates[1] the 999 and updates[2]
    // the 1000 at 25000.
    const OrderPicture picture{created,
                               listed,
                               {inverse_fill(1000, 25000, 0.04, 9), inverse_fill(999, 27000, 0.037, 6),
                                inverse_fill(1, 27000, 0.00003704, 3)}};
    const CatchUpContext context{CurrencyPair("BTC", "USD"), exchanges::BybitInverse, false, at(100)};
    const auto updates = catch_up(picture, context).updates;
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].price, 27000);
    EXPECT_EQ(updates[1].price, 27000);
    // About 25961.54; the plain mean of the two prices would be 26000.
    EXPECT_NEAR(updates[2].price, 2000 / (1000 / 27000.0 + 1000 / 25000.0), 1e-9);  // the harmonic average
    // One BookedFills must take the updates in order, because each booking is the difference from
    // what it booked before: the last is 1000 contracts over a value of about 0.04, hence 25000.
    BookedFills booked;
    EXPECT_EQ(booked.book(updates[0]).price, 27000);
    EXPECT_EQ(booked.book(updates[1]).price, 27000);
    EXPECT_NEAR(booked.book(updates[2]).price, 25000, 1e-8);
}

// Several orders' updates in the order they happened; an order's own updates keep their order, and on equal times
// the order created first goes first.
TEST(OrderCatchUp, OrdersOfSeveralOrdersFollowTheirTimes) {
    const auto update = [](std::string id, int time) {
        UnifiedOrderUpdate out;
        out.exchange_order_id = std::move(id);
        out.updated_time = at(time);
        return out;
    };
    // The lists are passed out of time order on purpose. Three updates share time 9, and "a" comes
    // before "e" although its list was passed after it, so the order of the lists does not settle
    // that tie.
    const auto ordered = in_time_order(
        {{update("e", 9), update("e", 12)}, {update("a", 1), update("a", 9)}, {update("c", 5)}, {update("x", 9)}});
    std::vector<std::string> sequence;
    for (const auto& u : ordered) {
        sequence.push_back(
            u.exchange_order_id + "@" +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(u.updated_time - at(0)).count()));
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"a@1", "c@5", "a@9", "e@9", "x@9", "e@12"}));
}

}  // namespace
}  // namespace kestrelon::trader
