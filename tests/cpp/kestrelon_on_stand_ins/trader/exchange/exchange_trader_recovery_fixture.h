#pragma once

// The fixture of the exchange trader's tests against the Bybit stand-ins (signed REST, the private stream with its
// order and execution topics): a trader of BTC/USDT on the stand-ins' linear account (a run's, with its candle topic,
// a copy-trading follower's, or a Python `Trader`'s, built without symbols), the account's orders and fills as the
// stand-in makes them (their pushes kept, and lost while the stream is to have dropped), the stream dropped and back,
// and what is delivered and booked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "platform/text/float.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "support/eventually.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/maybe_sent_order.h"

namespace kestrelon::trader::exchange_trader_recovery_test {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using platform::log::Level;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderType;
using zq_core::domain::UnifiedOrderUpdate;
namespace exchanges = zq_core::domain::exchanges;

constexpr const char* kKey = "factory-key";

class RecoveryTest : public ::testing::Test {
protected:
    RecoveryTest() : ins(bybit_stand_ins()) {
        ins.bybit.clear_orders();
        ins.bybit.report_account_orders(
            [this](const std::string& key, std::string message) { tell("order", key, std::move(message)); });
        ins.bybit.report_executions(
            [this](const std::string& key, std::string message) { tell("execution", key, std::move(message)); });
    }

    // A message of the account's private stream as the stand-in makes it: kept, and pushed unless lost.
    void tell(const std::string& topic, const std::string& key, std::string message) {
        {
            std::lock_guard lock(told_mutex);
            told.push_back({topic, message});
        }
        if (!lose_pushes) ins.bybit_stream.publish(topic, message, key);
    }
    // The stream pushes again the `n`th message of `topic` the stand-in made (from 0), as Bybit may repeat one.
    void push_again(const std::string& topic, std::size_t n) {
        std::pair<std::string, std::string> again;
        {
            std::lock_guard lock(told_mutex);
            std::size_t seen = 0;
            for (const auto& message : told) {
                if (message.first == topic && seen++ == n) again = message;
            }
        }
        ASSERT_FALSE(again.second.empty()) << "no " << topic << " message " << n;
        ins.bybit_stream.publish(again.first, again.second, kKey);
    }
    ~RecoveryTest() override {
        ins.bybit_stream.accept_upgrades();
        ins.bybit.release_held_answers();
        ins.bybit.set_clock_offset(0ms);
        if (trader) run(trader->close());
        ins.bybit.report_account_orders({});
        ins.bybit.report_executions({});
    }

    // A trader of BTC/USDT on the stand-ins' linear account, its order stream open, its trades subscribed.
    void start(std::chrono::milliseconds retry_period = std::chrono::minutes(1),
               std::chrono::milliseconds fill_wait = std::chrono::seconds(5)) {
        build(retry_period, fill_wait);
        if (trader) take(run(trader->subscribe_order_update()));
    }

    // The trader alone, its stream not opened yet.
    void build(std::chrono::milliseconds retry_period = std::chrono::minutes(1),
               std::chrono::milliseconds fill_wait = std::chrono::seconds(5),
               std::vector<std::string> topics = {"candles-1m-BTC/USDT-bybit_linear"}) {
        auto built = create(retry_period, fill_wait, std::move(topics));
        trader = built.value_or(nullptr);
        ASSERT_TRUE(built.has_value()) << built.error().message();
    }

    TraderResult<std::shared_ptr<ExchangeTrader>> create(
        std::chrono::milliseconds retry_period = std::chrono::minutes(1),
        std::chrono::milliseconds fill_wait = std::chrono::seconds(5),
        std::vector<std::string> topics = {"candles-1m-BTC/USDT-bybit_linear"}) {
        records::LiveStrategyParams params;
        params.candle_topics = std::move(topics);
        params.follower_user_id = follower_user_id;
        // A Python `Trader` (no topics) gets no active-order lists.
        params.active_order_interval = params.candle_topics.empty() ? 0 : 1;
        ExchangeTraderOptions options;
        options.recheck_wait = 100ms;
        options.recovery_retry_period = retry_period;
        options.fill_wait = fill_wait;
        options.refusal_wait = 20ms;
        if (tune) tune(options);
        auto credentials = zq_core::domain::ExchangeCredentials::make(
            exchanges::BybitLinear, zq_core::domain::Environment::Mainnet, kKey, "factory-secret");
        return run(ExchangeTrader::create(std::move(credentials), std::nullopt, params, exchange_access(), options));
    }

    // Its order updates (`subscribed`) and its trades subscribed.
    void take(TraderResult<EventReceiver<UnifiedOrderUpdate>> subscribed) {
        ASSERT_TRUE(subscribed.has_value()) << subscribed.error().message();
        updates.emplace(std::move(*subscribed));
        trades.emplace(*run(trader->subscribe_trade()));
    }

    // The trader subscribes its order stream while the stand-in holds the answer of its start's first read of the
    // open orders; `meanwhile` runs while it is held, then the answer goes.
    void subscribe_while_the_read_is_held(const std::function<void()>& meanwhile) {
        ins.bybit.hold_next_answer("/v5/order/realtime");
        auto subscribing =
            platform::async::spawn_future(platform::async::runtime().executor(), trader->subscribe_order_update());
        support::eventually(
            "the count of answers the exchange holds", [&] { return ins.bybit.answers_held(); }, 1u, 30s);
        meanwhile();
        if (HasFatalFailure()) return;
        ins.bybit.release_held_answers();
        ASSERT_EQ(subscribing.wait_for(30s), std::future_status::ready);
        take(subscribing.get());
    }

    // The trader closed and forgotten, as a run that was killed leaves its account.
    void forget_trader() {
        run(trader->close());
        trader.reset();
        updates.reset();
        trades.reset();
        all.clear();
    }

    // Anew for the next row of a table: no order, nothing told or captured, no trader, every push delivered.
    void afresh() {
        if (trader) forget_trader();
        ins.bybit.clear_orders();
        lose_pushes = false;
        capture->clear();
        std::lock_guard lock(told_mutex);
        told.clear();
    }

    // A limit buy of 0.01 at 26000 (of `symbol` at `price`) of another program on the account; its exchange id.
    std::string place_resting(const std::string& client_id, const std::string& symbol = "BTCUSDT",
                              const std::string& price = "26000") {
        const auto placed =
            ins.bybit.place_order_of(kKey, R"({"category":"linear","symbol":")" + symbol +
                                               R"(","side":"Buy","orderType":"Limit","qty":"0.01","price":")" + price +
                                               R"(","timeInForce":"GTC","orderLinkId":")" + client_id + R"("})");
        EXPECT_TRUE(placed.has_value());
        return placed.value_or(std::string());
    }

    void expect_position(double quantity, double price, const CurrencyPair& symbol = CurrencyPair("BTC", "USDT")) {
        const auto position = trader->position(symbol);
        ASSERT_TRUE(position.has_value());
        EXPECT_DOUBLE_EQ(position->long_.quantity, quantity);
        EXPECT_DOUBLE_EQ(position->long_.avg_price, price);
    }

    // A limit buy of 0.01 at 26000.
    static OrderRequest buy(const std::string& client_id) {
        OrderRequest request;
        request.currency_pair = CurrencyPair("BTC", "USDT");
        request.order_type = OrderType::limit();
        request.side = OrderSide::Buy;
        request.quantity = 0.01;
        request.price = 26000;
        request.client_order_id = ClientOrderId(client_id);
        return request;
    }

    // That buy placed, delivered as created; its exchange id.
    std::string place_buy(const std::string& client_id) {
        auto placed = run(trader->place_order(buy(client_id)));
        EXPECT_TRUE(placed.has_value()) << (placed ? "" : placed.error().message());
        const auto created = next_update();
        EXPECT_EQ(created.status, OrderStatus::Created);
        return placed ? placed->exchange_order_id.value : std::string();
    }

    // The next update, handed back to the trader to book as a run does.
    UnifiedOrderUpdate next_update() {
        auto got = run(platform::async::timeout(8s, updates->recv()));
        EXPECT_TRUE(got && *got) << "no order update within 8 s" << capture->report();
        if (!got || !*got) return {};
        EXPECT_TRUE(run(trader->handle_order_update(**got)).has_value());
        all.push_back(**got);
        return **got;
    }

    // The stream drops and stays down (its upgrades refused) until `back`.
    void drop_stream() {
        ins.bybit_stream.refuse_upgrades(503, "maintenance");
        ins.bybit_stream.act_on(kKey, support::BybitWsAction::drop());
        // Down for sure: an attempt to connect again was refused.
        support::eventually(
            "the line of the first reconnection that failed",
            [&] { return capture->logged({.contains = "Failed to reconnect (attempt 1)"}); }, 30s);
    }
    void back() { ins.bybit_stream.accept_upgrades(); }

    // The updates delivered and booked until the trades add up to `quantity`: "<quantity>@<price>" of each trade.
    std::vector<std::string> trades_until(double quantity) {
        std::vector<std::string> out;
        double total = 0;
        while (total < quantity - 1e-12) {
            if (next_update().exchange_order_id.empty()) break;  // none came: said by next_update
            while (auto trade = trades->try_recv()) {
                total += trade->quantity;
                out.push_back(platform::text::float_display(trade->quantity) + "@" +
                              platform::text::float_display(trade->entry_price));
            }
        }
        return out;
    }

    // Each fill delivered once: every update reports its own execution, and none prices a buy above its limit.
    void expect_each_fill_once() {
        std::vector<std::string> ids;
        for (const auto& update : all) {
            if (update.fill_id.empty()) continue;
            EXPECT_EQ(std::count(ids.begin(), ids.end(), update.fill_id), 0) << update.fill_id;
            ids.push_back(update.fill_id);
        }
    }

    // The resting buy `order`, which filled 0.004 at 26000, fills the rest at 25950: each fill is the trader's once, at
    // its own price, the order ends filled, and nothing is said at WARN.
    void expect_the_rest_at_its_price(const std::string& order) {
        ASSERT_TRUE(ins.bybit.trade(kKey, order, "0.006", "25950"));
        EXPECT_EQ(trades_until(0.01), (std::vector<std::string>{"0.004@26000", "0.006@25950"}));
        EXPECT_EQ(all.back().status, OrderStatus::Filled);
        expect_nothing_more();
        expect_each_fill_once();
        expect_position(0.01, 25970);
        EXPECT_FALSE(capture->logged({.level = Level::Warn, .target = "kestrelon::trader::exchange_trader"}))
            << capture->report();
    }

    // Bybit's refusal of a request for its rate limit, after `after` requests on its path are answered.
    static support::BybitFailure rate_limited(std::size_t after = 0) {
        support::BybitFailure limited;
        limited.ret_code = 10006;
        limited.ret_msg = "Too many visits!";
        limited.headers = {{"X-Bapi-Limit-Reset-Timestamp", "1"}};
        limited.after = after;
        return limited;
    }

    // `said` INFO lines `line` of the recovery's refused queries, and the `refused` answers logged at DEBUG alone.
    void expect_refusals_said(const std::string& line, std::size_t said, std::size_t refused) {
        EXPECT_EQ(capture->count({.level = Level::Info, .message = line}), said) << capture->report();
        for (const Level level : {Level::Warn, Level::Error}) {
            EXPECT_FALSE(capture->logged({.level = level, .contains = "Response has an error RateLimit"}))
                << capture->report();
        }
        EXPECT_EQ(capture->count({.level = Level::Debug, .contains = "Response has an error RateLimit"}), refused)
            << capture->report();
    }

    // Nothing more is delivered: the next update is that of a marker order placed now.
    void expect_nothing_more() {
        OrderRequest marker;
        marker.currency_pair = CurrencyPair("BTC", "USDT");
        marker.order_type = OrderType::limit();
        marker.quantity = 0.001;
        marker.price = 20000;
        marker.client_order_id = ClientOrderId("marker");
        // A Python `Trader`, built without symbols, places as it does (send_order).
        const bool python_trader = trader->state().symbols.empty();
        ASSERT_TRUE(run(python_trader ? trader->send_order(marker) : trader->place_order(marker)).has_value());
        EXPECT_EQ(next_update().client_order_id, "marker") << capture->report();
    }

    BybitStandIns& ins;
    // The trader built is a copy-trading follower's of this user; what a test changes of its options.
    std::optional<std::string> follower_user_id;
    std::function<void(ExchangeTraderOptions&)> tune;
    // While set, the account's order and execution messages are lost, as with a connection that has just dropped.
    std::atomic<bool> lose_pushes{false};
    // Every message the stand-in made, as (topic, message), oldest first.
    std::mutex told_mutex;
    std::vector<std::pair<std::string, std::string>> told;
    platform::log::ScopedCapture capture;
    std::shared_ptr<ExchangeTrader> trader;
    std::optional<EventReceiver<UnifiedOrderUpdate>> updates;
    std::optional<EventReceiver<Trade>> trades;
    std::vector<UnifiedOrderUpdate> all;
};

}  // namespace kestrelon::trader::exchange_trader_recovery_test
