// The exchange trader against the Bybit stand-ins with Bybit's clock off this machine's: every moment of its own that
// it compares with Bybit's times, or asks Bybit's records from, is on Bybit's clock as its answers measured it, by one
// mechanism on every road (a run's and a Python `Trader`'s; the stream, the recovery over REST and the start's read);
// and a record the stream pushes again from before the trader watched the account books nothing, after a restart too.

#include <optional>

#include "exchange_trader_recovery_fixture.h"

namespace kestrelon::trader {
namespace exchange_trader_clock_test {
namespace {

using namespace exchange_trader_recovery_test;  // the fixture, its key and the names it uses

class ClockTest : public RecoveryTest {
protected:
    // Anew for the next row of a table (RecoveryTest::afresh), Bybit's clock `offset` from this machine's.
    void afresh(std::chrono::milliseconds offset) {
        RecoveryTest::afresh();
        ins.bybit.set_clock_offset(offset);
    }

    // A Python `Trader` of the account (built without symbols, as `Trader.connect` builds it), its stream open.
    void start_python_trader() {
        build(std::chrono::minutes(1), std::chrono::seconds(5), {});
        if (trader) take(run(trader->subscribe_order_update()));
    }

    // The stream's record pushed again (push_again) is judged a repeat: skipped, said at DEBUG, and nothing delivered.
    void expect_a_repeat() {
        std::optional<UnifiedOrderUpdate> delivered;
        support::eventually("the record pushed again, skipped or delivered", [&] {
            if (auto got = updates->try_recv()) delivered = *got;
            return delivered.has_value() ||
                   capture->logged({.level = Level::Debug, .contains = "before the order stream was subscribed"});
        });
        EXPECT_FALSE(delivered.has_value()) << "delivered: " << delivered->exchange_order_id << capture->report();
    }

    // A resting buy of another program fills 0.004 at 26000; then a trader (a run's, or a Python `Trader`'s) starts and
    // its stream pushes that execution again, which is a repeat (expect_a_repeat). The order's id.
    std::string repeated_after_the_start(bool python_trader) {
        const std::string order = place_resting(python_trader ? "repeated-to-a-trader" : "repeated");
        EXPECT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
        if (python_trader) {
            start_python_trader();
        } else {
            start();
        }
        if (!updates) return order;  // it did not start: said
        push_again("execution", 0);
        expect_a_repeat();
        return order;
    }

    // The updates delivered up to the one that ends the order `order`: "<status> <filled> at <average price>" of each
    // (its order's price before any fill); none may tell a fill known only from the order's figures (folded at their
    // average, not at the prices it traded at).
    std::vector<std::string> steps_until_ended(const std::string& order) {
        std::vector<std::string> steps;
        for (;;) {
            const UnifiedOrderUpdate update = next_update();
            if (update.exchange_order_id.empty()) return steps;  // none came: said by next_update
            if (update.exchange_order_id != order) continue;
            EXPECT_FALSE(update.fill_from_totals) << "a fill told from the order's figures" << capture->report();
            steps.push_back(std::string(zq_core::domain::name(update.status)) + " " +
                            platform::text::float_display(update.filled_size) + " at " +
                            platform::text::float_display(update.price));
            if (is_finished(update.status)) return steps;
        }
    }
};

// A limit buy of 0.01 at 26000 of another program filled 0.004 at 26000 (e1) and then 0.002 at 25900 (e2) before the
// trader started, which its start's read counts (0.006). The stream pushes e1 again, or the order's PartiallyFilled
// record of 0.004 (which tells no fill of its own): neither books anything nor moves what the read counted, at equal
// clocks and with Bybit's 0.8 s behind or 3 s ahead; the rest, 0.004 at 25800, is the trader's alone.
TEST_F(ClockTest, ARepeatOfARecordOlderThanTheRunBooksNothing) {
    struct Repeat {
        const char* what;
        const char* topic;
        std::size_t n;  // the topic's message, from 0: New, PartiallyFilled 0.004, PartiallyFilled 0.006
    };
    int n = 0;
    for (const auto offset : {0ms, -800ms, 3000ms}) {
        for (const Repeat& repeat : {Repeat{"e1 pushed again", "execution", 0},
                                     Repeat{"its PartiallyFilled 0.004 pushed again", "order", 1}}) {
            SCOPED_TRACE(std::string(repeat.what) + ", Bybit's clock " + std::to_string(offset.count()) +
                         " ms from this machine's");
            afresh(offset);
            const std::string order = place_resting("by-hand-" + std::to_string(++n));
            ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
            ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.002", "25900"));
            start();
            if (HasFatalFailure()) return;
            push_again(repeat.topic, repeat.n);
            expect_a_repeat();
            ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "25800"));
            EXPECT_EQ(trades_until(0.004), (std::vector<std::string>{"0.004@25800"})) << capture->report();
            EXPECT_EQ(all.back().status, OrderStatus::Filled);
            expect_nothing_more();
            expect_position(0.004, 25800);
            EXPECT_FALSE(capture->logged({.level = Level::Warn, .target = "kestrelon::trader::exchange_trader"}))
                << capture->report();
        }
    }
}

// A run's limit buy fills e1 (0.004 at 26000) and the run is killed; e2 (0.002 at 25900) fills while no run is up. The
// next run's stream pushes e1 (its fill of the killed run's) and e2 again: it books only what fills after it started,
// 0.004 at 25800, so that the killed run's fill is counted by that run alone.
TEST_F(ClockTest, ARepeatAfterARestartBooksOnlyTheNewRunsFills) {
    int n = 0;
    for (const auto offset : {0ms, -800ms, 3000ms}) {
        SCOPED_TRACE("Bybit's clock " + std::to_string(offset.count()) + " ms from this machine's");
        afresh(offset);
        start();
        if (HasFatalFailure()) return;
        const std::string order = place_buy("restarted-" + std::to_string(++n));
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
        EXPECT_EQ(trades_until(0.004), (std::vector<std::string>{"0.004@26000"}));
        forget_trader();
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.002", "25900"));
        start();
        if (HasFatalFailure()) return;
        push_again("execution", 0);
        push_again("execution", 1);
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "25800"));
        EXPECT_EQ(trades_until(0.004), (std::vector<std::string>{"0.004@25800"})) << capture->report();
        expect_nothing_more();
        expect_position(0.004, 25800);
    }
}

// The rule that a trader's moments are taken on the exchange's clock, a row per road; each row fails by its name where
// that road compares or asks on this machine's clock. Bybit's clock is 3 s ahead (a record just before the start is
// after it by this machine's clock) or 0.8 s behind (a record just after the start is before it by this machine's).
TEST_F(ClockTest, EveryRoadTakesTheTradersMomentsOnTheExchangesClock) {
    struct Road {
        const char* name;
        std::chrono::milliseconds offset;
        std::function<void()> check;
    };
    const std::vector<Road> roads{
        {"a run's start read: a fill just before the subscription, which the read counts, is not the run's after an "
         "outage",
         3000ms,
         [this] {
             const std::string order = place_resting("before-start");
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "26000"));
             start();
             if (!updates) return;  // it did not start: said
             drop_stream();
             back();
             support::eventually("the order stream's recovery", [&] { return !trader->order_stream_behind(); });
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
             EXPECT_EQ(trades_until(0.006), (std::vector<std::string>{"0.006@25950"}));
             expect_position(0.006, 25950);
         }},
        {"a run's recovery over REST: an order that opens and fills just after the start, while the stream is down, is "
         "asked from the start by the exchange's clock",
         -800ms,
         [this] {
             start();
             if (!updates) return;  // it did not start: said
             lose_pushes = true;
             const std::string order = place_resting("after-start");
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.01", "25990"));
             drop_stream();
             lose_pushes = false;
             back();
             EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.01@25990"})) << capture->report();
         }},
        {"a run's stream: an execution of before the subscription pushed again is a repeat", 3000ms,
         [this] {
             const std::string order = repeated_after_the_start(false);
             if (!updates) return;  // it did not start: said
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
             EXPECT_EQ(trades_until(0.006), (std::vector<std::string>{"0.006@25950"})) << capture->report();
         }},
        {"a Trader's start read: its start measures the exchange's clock though it reads no open orders", -800ms,
         [this] {
             start_python_trader();
             if (!updates) return;  // it did not start: said
             const auto bounds = trader->rest()->exchange_clock()->bounds();
             EXPECT_TRUE(bounds.has_value()) << "no answer measured the exchange's clock";
             if (!bounds) return;
             EXPECT_LE(bounds->least, -800ms + 1ms);
             EXPECT_GE(bounds->most, -800ms);
         }},
        {"a Trader's recovery over REST: its order's fills just after its placement, while the stream is down, are "
         "each delivered at their prices",
         -800ms,
         [this] {
             start_python_trader();
             if (!updates) return;  // it did not start: said
             lose_pushes = true;
             auto placed = run(trader->send_order(RecoveryTest::buy("traders-own")));
             ASSERT_TRUE(placed.has_value()) << placed.error().message();
             const std::string order = placed->exchange_order_id.value;
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.003", "26000"));
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.003", "25990"));
             drop_stream();
             lose_pushes = false;
             back();
             support::eventually("the order stream's recovery", [&] { return !trader->order_stream_behind(); });
             ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.004", "25900"));
             EXPECT_EQ(steps_until_ended(order),
                       (std::vector<std::string>{"Created 0 at 26000", "PartiallyFilled 0.003 at 26000",
                                                 "PartiallyFilled 0.006 at 25995", "Filled 0.01 at 25957"}));
             expect_each_fill_once();
         }},
        {"a Trader's stream: an execution of before its subscription pushed again is a repeat", 3000ms,
         [this] {
             repeated_after_the_start(true);
             if (!updates) return;  // it did not start: said
             expect_nothing_more();
         }},
    };
    // Every row runs, whatever an earlier one found.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        afresh(road.offset);
        road.check();
    }
}

}  // namespace
}  // namespace exchange_trader_clock_test
}  // namespace kestrelon::trader
