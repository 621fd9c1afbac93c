// The exchange trader against the Bybit stand-ins: what it keeps of an order that ended is let go soon after the end,
// but the end is kept for as long as the exchange may push the order again, so that a repeat of its execution or of
// its end books nothing once its record has gone, and once its booking has gone too, on every road (a run's trader, a
// Python `Trader`'s, a copy-trading follower's).

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exchange_trader_recovery_fixture.h"

namespace kestrelon::trader {
namespace exchange_trader_repeats_test {
namespace {

using namespace exchange_trader_recovery_test;  // the fixture, its key and the names it uses

enum class Road { Run, Trader, Follower };

class RepeatsTest : public RecoveryTest {
protected:
    // The road's trader of the account, its stream open, keeping an ended order's record 50 ms after the stream's later
    // deliveries and its booking `clock_margin` longer; a push that tells fills waits 100 ms for their executions.
    void start_on(Road road, std::chrono::milliseconds clock_margin) {
        follower_user_id = road == Road::Follower ? std::optional<std::string>("u1") : std::nullopt;
        tune = [clock_margin](ExchangeTraderOptions& options) {
            options.ended_orders_kept_for = 50ms;
            options.outage_clock_margin = clock_margin;
            options.fill_wait = 100ms;
        };
        std::vector<std::string> topics;
        if (road != Road::Trader) topics.push_back("candles-1m-BTC/USDT-bybit_linear");
        build(std::chrono::minutes(1), std::chrono::seconds(5), std::move(topics));
        if (trader) take(run(trader->subscribe_order_update()));
    }

    // A limit buy of 0.01 at 26000 placed as the road places it (a Python `Trader` sends it as it is), its creation
    // delivered; its exchange id.
    std::string place(Road road, const std::string& client_id) {
        if (road != Road::Trader) return place_buy(client_id);
        auto placed = run(trader->send_order(buy(client_id)));
        EXPECT_TRUE(placed.has_value()) << (placed ? "" : placed.error().message());
        EXPECT_EQ(next_update().status, OrderStatus::Created);
        return placed ? placed->exchange_order_id.value : std::string();
    }

    // The next update delivered: "<order> <status> <filled>".
    std::string next_step() {
        const auto update = next_update();
        return update.exchange_order_id + " " + std::string(zq_core::domain::name(update.status)) + " " +
               platform::text::float_display(update.filled_size);
    }
};

// A buy A of 0.01 fills whole; a buy B fills 0.001, long enough after A's end for A's record to be let go (and its
// booking too, where the clock margin is short). Then the stream pushes A's execution, or its Filled record, again, and
// B fills 0.001 more, after the wait a push of fills takes for their executions: the next update is B's, nothing of A's
// is delivered or booked, and the repeat is said at DEBUG (a follower does not take A for an order it did not place).
// Before, the ledger's release took A's end with it: A was delivered created and filled again, and traded again once
// its booking was gone too.
TEST_F(RepeatsTest, ARepeatOfAnEndedOrderBooksNothingOnceItsRecordIsLetGo) {
    struct Record {
        const char* what;
        const char* topic;
        std::size_t n;  // the topic's message, from 0: A's execution; A New, A Filled
    };
    struct Stage {
        const char* what;
        std::chrono::milliseconds clock_margin;
    };
    int n = 0;
    for (const auto& [road, road_name] : {std::pair{Road::Run, "a run"}, std::pair{Road::Trader, "a Trader"},
                                          std::pair{Road::Follower, "a follower"}}) {
        for (const Record& record :
             {Record{"its execution pushed again", "execution", 0}, Record{"its Filled pushed again", "order", 1}}) {
            for (const Stage& stage :
                 {Stage{"its record let go, its booking kept", 60s}, Stage{"its record and its booking let go", 1ms}}) {
                SCOPED_TRACE(std::string(road_name) + ": " + record.what + ", " + stage.what);
                afresh();
                start_on(road, stage.clock_margin);
                if (HasFatalFailure() || !updates) return;
                const std::string a = place(road, "a-" + std::to_string(++n));
                ASSERT_TRUE(ins.bybit.trade(kKey, a, "0.01", "26000"));
                EXPECT_EQ(next_step(), a + " Filled 0.01");
                const std::string b = place(road, "b-" + std::to_string(n));
                std::this_thread::sleep_for(200ms);  // A ended long before what the stream delivers next
                ASSERT_TRUE(ins.bybit.trade(kKey, b, "0.001", "26000"));
                EXPECT_EQ(next_step(), b + " PartiallyFilled 0.001");
                push_again(record.topic, record.n);
                std::this_thread::sleep_for(300ms);  // a push of fills no execution explains would be asked by now
                ASSERT_TRUE(ins.bybit.trade(kKey, b, "0.001", "26000"));
                EXPECT_EQ(next_step(), b + " PartiallyFilled 0.002") << capture->report();
                EXPECT_TRUE(
                    capture->logged({.level = Level::Debug, .contains = "skipped: the order had ended (Filled)"}))
                    << capture->report();
                EXPECT_FALSE(capture->logged({.contains = "left alone"})) << capture->report();
                if (road != Road::Trader) expect_position(0.012, 26000);
            }
        }
    }
}

}  // namespace
}  // namespace exchange_trader_repeats_test
}  // namespace kestrelon::trader
