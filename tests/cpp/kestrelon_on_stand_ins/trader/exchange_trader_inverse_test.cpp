// An inverse trader through the production access against the Bybit stand-ins, whose inverse fills are valued in the
// coin as Bybit's are ("cumExecValue" 0.05 for 1,000 USD contracts at 20,000): its fills come out at their prices,
// its position averages its entries harmonically, and its balance is the coin's.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange_trader.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader {
namespace exchange_trader_inverse_test {
namespace {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderType;
using zq_core::domain::UnifiedOrderUpdate;
namespace exchanges = zq_core::domain::exchanges;

constexpr const char* kKey = "factory-key";
const CurrencyPair btc("BTC", "USD");

class InverseTest : public ::testing::Test {
protected:
    InverseTest() : ins(bybit_stand_ins()) { ins.bybit.clear_orders(); }
    ~InverseTest() override {
        if (trader) run(trader->close());
        ins.bybit.report_account_orders({});
        ins.bybit.report_executions({});
    }

    // The stand-ins fill market orders at `price` from now on.
    void fill_at(const std::string& price) {
        ins.bybit.report_account_orders(
            [this](const std::string& key, std::string message) { ins.bybit_stream.publish("order", message, key); },
            price);
        ins.bybit.report_executions([this](const std::string& key, std::string message) {
            ins.bybit_stream.publish("execution", message, key);
        });
    }

    void start() {
        records::LiveStrategyParams params;
        params.candle_topics = {"candles-1m-BTC/USD-bybit_inverse"};
        auto credentials = zq_core::domain::ExchangeCredentials::make(
            exchanges::BybitInverse, zq_core::domain::Environment::Mainnet, kKey, "factory-secret");
        auto built = run(ExchangeTrader::create(std::move(credentials), std::nullopt, params, exchange_access(), {}));
        ASSERT_TRUE(built.has_value()) << built.error().message();
        trader = *built;
        auto subscribed = run(trader->subscribe_order_update());
        ASSERT_TRUE(subscribed.has_value()) << subscribed.error().message();
        updates.emplace(std::move(*subscribed));
        trades.emplace(*run(trader->subscribe_trade()));
        const utils::DataRow candle{{"start", "1700000000000"}, {"close", "20000"}, {"volume", "3000"}};
        ASSERT_TRUE(run(trader->update(candle, btc)).has_value());
    }

    // The next update, handed back to the trader to book as a run does.
    UnifiedOrderUpdate next_update() {
        auto got = run(platform::async::timeout(8s, updates->recv()));
        EXPECT_TRUE(got && *got) << "no order update within 8 s" << capture->report();
        if (!got || !*got) return {};
        EXPECT_TRUE(run(trader->handle_order_update(**got)).has_value());
        return **got;
    }

    // A market buy of `quantity` USD contracts, its fill's update.
    UnifiedOrderUpdate buy(double quantity, const std::string& id) {
        OrderRequest request;
        request.currency_pair = btc;
        request.side = OrderSide::Buy;
        request.order_type = OrderType::market();
        request.quantity = quantity;
        request.client_order_id = ClientOrderId(id);
        auto placed = run(trader->place_order(request));
        EXPECT_TRUE(placed.has_value()) << (placed ? "" : placed.error().message());
        EXPECT_EQ(next_update().status, OrderStatus::Created);
        return next_update();
    }

    BybitStandIns& ins;
    platform::log::ScopedCapture capture;
    std::shared_ptr<ExchangeTrader> trader;
    std::optional<EventReceiver<UnifiedOrderUpdate>> updates;
    std::optional<EventReceiver<Trade>> trades;
};

// 1,000 at 20,000 and 1,000 at 25,000: each fill at its own price, and a position of 2,000 at 22,222.22.
TEST_F(InverseTest, FillsComeAtTheirPricesAndThePositionAveragesHarmonically) {
    fill_at("20000");
    start();
    const UnifiedOrderUpdate first = buy(1000, "inverse-1");
    EXPECT_EQ(first.status, OrderStatus::Filled);
    EXPECT_EQ(first.price, 20000);
    auto traded = trades->try_recv();
    ASSERT_TRUE(traded.has_value());
    EXPECT_EQ(traded->quantity, 1000);
    EXPECT_EQ(traded->entry_price, 20000);

    fill_at("25000");
    EXPECT_EQ(buy(1000, "inverse-2").price, 25000);
    const auto position = trader->position(btc);
    ASSERT_TRUE(position.has_value()) << position.error().message();
    EXPECT_EQ(position->long_.quantity, 2000);
    EXPECT_NEAR(position->long_.avg_price, 22222.2222222, 1e-6);

    // The account's balance is its BTC.
    const auto balance = run(trader->get_current_available_balance(btc));
    ASSERT_TRUE(balance.has_value()) << balance.error().message();
    EXPECT_GT(*balance, 0.0);
}

}  // namespace
}  // namespace exchange_trader_inverse_test
}  // namespace kestrelon::trader
