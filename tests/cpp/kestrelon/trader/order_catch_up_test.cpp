/*
 * Checks how the updates an order's stream failed to deliver are rebuilt from three inputs: the
 * last update known, the state the exchange reports now and its list of fills. Small builders make
 * these inputs for a single order, and the resulting updates are rendered as short strings so that
 * status, totals, price and time are compared together. A second test takes the update lists of
 * several orders and checks how they are merged into one sequence by time.
 */
#include "kestrelon/trader/order_catch_up.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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

// A fixed base keeps the results independent of the clock; the expected strings give times as
// offsets from at(0).
UtcTime at(int seconds) { return UtcTime(std::chrono::seconds(1'800'000'000 + seconds)); }

// Order "o-1" of 0.01 at 26000 as the exchange tells it: `status`, `filled` for `value`, created at 0, changed at 9.
UnifiedOrderState state(OrderStatus status, double filled, std::optional<double> value) {
    UnifiedOrderState out;
    out.order.exchange_order_id = ExchangeOrderId("o-1");
    out.order.client_order_id = ClientOrderId("c-1");
    out.order.price = 26000;
    out.order.quantity = 0.01;
    out.order.filled_quantity = filled;
    out.order.filled_value = value;
    out.status = status;
    // The fill times used in the cases lie strictly between 0 and 9, so t0 in an expected string
    // points to the creation time and t9 to the last change.
    out.created_time = at(0);
    out.updated_time = at(9);
    return out;
}

// A fill of "o-1", its value as the exchange writes it (to the cent).
UnifiedFill fill(double quantity, double price, int time) {
    // The fill id is built from the time, so two fills of one case need different times to have
    // different ids.
    return UnifiedFill{ExchangeOrderId("o-1"),
                       ClientOrderId("c-1"),
                       "f-" + std::to_string(time),
                       price,
                       quantity,
                       std::round(quantity * price * 100) / 100,
                       at(time)};
}

// What the stream last delivered of "o-1": `status` with `filled` filled.
KnownOrder known(OrderStatus status, double filled, bool reported = true) {
    // No filled value is set, so the value told so far has to be worked out from the exchange's
    // totals and fills. With `reported` false the order is known to the trader but was not
    // announced by the stream, which makes a Created update due.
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
    return KnownOrder{last, reported};
}

// "<status> <filled> <value> @<price> t<seconds>" of each update.
std::vector<std::string> told(const std::vector<UnifiedOrderUpdate>& updates) {
    std::vector<std::string> out;
    for (const auto& u : updates) {
        // A dash marks an absent value, which is not the same as 0: a state with value 0 and
        // nothing filled is expected to be told without a value.
        out.push_back(std::string(zq_core::domain::name(u.status)) + " " +
                      platform::text::float_display(u.filled_size) + " " +
                      (u.filled_value ? platform::text::float_display(*u.filled_value) : "-") + " @" +
                      platform::text::float_display(u.price) + " t" +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(u.updated_time - at(0)).count()));
    }
    return out;
}

TEST(OrderCatchUp, TellsWhatAnOrderDidAsTheLostPushesWouldHave) {
    struct Case {
        const char* name;
        OrderPicture picture;
        std::vector<std::string> expected;
    };
    // The price told is the running average, value over quantity. Fills of 0.004 at 26000 (104)
    // and 0.006 at 25950 (155.7) make 259.7, and 259.7 / 0.01 = 25970. Fills may be listed newest
    // first, as t7 before t3, yet they are told by time. Counting back from a total of 0.01, a
    // fill of 0.006 leaves 0.004 before it: skipped if the stream had told it, otherwise carried
    // by the first fill listed.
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
        {"fills the stream had told already give nothing; the rest is counted back from the totals",
         {known(OrderStatus::PartiallyFilled, 0.004),
          state(OrderStatus::Filled, 0.01, 259.7),
          {fill(0.004, 26000, 1), fill(0.006, 25950, 6)}},
         {"Filled 0.01 259.7 @25970 t6"}},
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
        {"fills missing from the list: the first one listed carries the rest of what filled",
         {known(OrderStatus::Created, 0), state(OrderStatus::Filled, 0.01, 259.7), {fill(0.006, 25950, 8)}},
         {"Filled 0.01 259.7 @25970 t8"}},
    };
    for (const Case& c : cases) {
        // The at(100) lies after all times of the order and shows up in no expected string:
        // updates carry the times of the order and its fills.
        const CatchUpContext context{CurrencyPair("BTC", "USDT"), exchanges::BybitLinear, false, at(100)};
        EXPECT_EQ(told(catch_up(c.picture, context)), c.expected) << c.name;
    }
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
    // Three orders meet at time 9. Order a goes before e although its list is given later, as its
    // first update is at 1; e and x both begin at 9 and come out in the order given.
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
