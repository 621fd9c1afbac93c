// A spot trader through the production access against the Bybit stand-ins (signed REST, the private stream with its
// order and execution topics), whose BTCUSDT spot instrument takes a market buy as an amount of USDT within an amount
// range: a run's market buy goes out priced at its current price and fills, and every size its updates give is in
// BTC, also for a market buy known first by its executions; a market sell and a limit buy go out in BTC as before.
// An inverse trader beside it, whose fills the stand-ins value in the coin as Bybit does ("cumExecValue" 0.05 for
// 1,000 USD contracts at 20,000): its fills come at their prices and its position averages them harmonically.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "kestrelon/trader/simulator/order_pool.h"
#include "platform/async/time.h"
#include "platform/json/free_value.h"
#include "platform/log/capture_sink.h"
#include "platform/text/display.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader {
namespace exchange_trader_spot_test {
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
namespace json = platform::json;

constexpr const char* kKey = "factory-key";
const CurrencyPair btc("BTC", "USDT");

class SpotTest : public ::testing::Test {
protected:
    SpotTest() : ins(bybit_stand_ins()) {
        ins.bybit.clear_orders();
        fill_at("27000");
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
    ~SpotTest() override {
        if (trader) run(trader->close());
        ins.bybit.report_account_orders({});
        ins.bybit.report_executions({});
    }

    // A trader of `symbol` on the stand-ins' account of `market` (BTC/USDT spot by default), its order stream open and
    // its trades subscribed, after a candle that closed at 26000.
    void start(ExchangeTraderOptions options = {}, zq_core::domain::Exchange market = exchanges::BybitSpot,
               const CurrencyPair& symbol = btc) {
        records::LiveStrategyParams params;
        params.candle_topics = {"candles-1m-" + platform::text::display(symbol) + "-" +
                                std::string(zq_core::domain::exchange_written(market))};
        auto credentials = zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet,
                                                                      kKey, "factory-secret");
        auto built =
            run(ExchangeTrader::create(std::move(credentials), std::nullopt, params, exchange_access(), options));
        ASSERT_TRUE(built.has_value()) << built.error().message();
        trader = *built;
        auto subscribed = run(trader->subscribe_order_update());
        ASSERT_TRUE(subscribed.has_value()) << subscribed.error().message();
        updates.emplace(std::move(*subscribed));
        trades.emplace(*run(trader->subscribe_trade()));
        const utils::DataRow candle{{"start", "1700000000000"}, {"close", "26000"}, {"volume", "3"}};
        ASSERT_TRUE(run(trader->update(candle, symbol)).has_value());
    }

    // The next update, handed back to the trader to book as a run does.
    UnifiedOrderUpdate next_update() {
        auto got = run(platform::async::timeout(8s, updates->recv()));
        EXPECT_TRUE(got && *got) << "no order update within 8 s" << capture->report();
        if (!got || !*got) return {};
        EXPECT_TRUE(run(trader->handle_order_update(**got)).has_value());
        return **got;
    }

    // The order as the trader sends it, at market unless `price` is given; the body it went out with.
    json::Value place(OrderSide side, double quantity, std::optional<double> price, const std::string& id,
                      const CurrencyPair& symbol = btc) {
        OrderRequest request;
        request.currency_pair = symbol;
        request.side = side;
        request.order_type = price ? OrderType::limit() : OrderType::market();
        request.quantity = quantity;
        request.price = price.value_or(0.0);
        request.client_order_id = ClientOrderId(id);
        auto placed = run(trader->place_order(request));
        EXPECT_TRUE(placed.has_value()) << (placed ? "" : placed.error().message());
        const auto sent = ins.bybit.requests("/v5/order/create");
        if (sent.empty()) return {};
        return support::json_of(sent.back().body);
    }

    static std::string text(const json::Value& body, std::string_view key) {
        const json::Value* found = body.find(key);
        return found && found->if_string() ? *found->if_string() : std::string("(none)");
    }

    BybitStandIns& ins;
    platform::log::ScopedCapture capture;
    std::shared_ptr<ExchangeTrader> trader;
    std::optional<EventReceiver<UnifiedOrderUpdate>> updates;
    std::optional<EventReceiver<Trade>> trades;
};

TEST_F(SpotTest, AMarketBuyGoesOutAsAnAmountInsideTheRangeAndFillsInBtcAsTheSellAndTheLimitBuyDo) {
    start();
    // 0.004 BTC at the current 26000: 104 USDT, inside the amount range [1, 2000000]; no price is sent.
    const json::Value buy = place(OrderSide::Buy, 0.004, std::nullopt, "spot-buy");
    EXPECT_EQ(text(buy, "category"), "spot");
    EXPECT_EQ(text(buy, "orderType"), "Market");
    EXPECT_EQ(text(buy, "qty"), "104");
    EXPECT_EQ(buy.find("price"), nullptr);
    // It buys at the stand-in's 27000 what 104 USDT buy there, cut to the base precision: 0.003851 BTC.
    const UnifiedOrderUpdate created = next_update();
    EXPECT_EQ(created.status, OrderStatus::Created);
    EXPECT_EQ(created.size, 0.003851);
    EXPECT_EQ(created.remain_size, 0.003851);
    const UnifiedOrderUpdate filled = next_update();
    EXPECT_EQ(filled.status, OrderStatus::Filled);
    EXPECT_EQ(filled.size, 0.003851);
    EXPECT_EQ(filled.filled_size, 0.003851);
    EXPECT_EQ(filled.remain_size, 0);
    EXPECT_EQ(filled.price, 27000);
    // What it holds is that less Bybit's fee, taken in BTC: 0.1% of it.
    auto bought = trades->try_recv();
    ASSERT_TRUE(bought.has_value());
    EXPECT_EQ(bought->quantity, 0.003847149);
    EXPECT_EQ(bought->entry_price, 27000);

    // The market sell and the limit buy are sized in BTC as before.
    const json::Value sell = place(OrderSide::Sell, 0.002, std::nullopt, "spot-sell");
    EXPECT_EQ(text(sell, "qty"), "0.002");
    EXPECT_EQ(next_update().size, 0.002);
    const UnifiedOrderUpdate sold = next_update();
    EXPECT_EQ(sold.status, OrderStatus::Filled);
    EXPECT_EQ(sold.filled_size, 0.002);
    const json::Value limit = place(OrderSide::Buy, 0.001, 25000.0, "spot-limit");
    EXPECT_EQ(text(limit, "qty"), "0.001");
    EXPECT_EQ(text(limit, "price"), "25000");
    const UnifiedOrderUpdate resting = next_update();
    EXPECT_EQ(resting.status, OrderStatus::Created);
    EXPECT_EQ(resting.size, 0.001);

    // A market buy whose amount falls outside the range is refused before anything is sent.
    const std::size_t sent = ins.bybit.requests("/v5/order/create").size();
    OrderRequest tiny;
    tiny.currency_pair = btc;
    tiny.order_type = OrderType::market();
    tiny.quantity = 0.00003;  // 0.78 USDT
    auto refused = run(trader->place_order(tiny));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Refused before sending: The quantity is invalid: 3e-5, limit quantity must be within: 4.8e-5, and: "
              "71.73956243 or market quantity must be within: 1.0, and: 2000000.0 ");
    EXPECT_EQ(ins.bybit.requests("/v5/order/create").size(), sent);
}

// A limit buy of 0.01 BTC at 26000 fills whole, and Bybit takes its fee from the coin bought, as its execution says
// ("execFee" 0.00001, "feeCurrency" BTC): the trader holds 0.00999, which is what a close sells (a sell of more than
// the account holds Bybit refuses), and the sell's fee, taken in USDT, changes nothing held.
TEST_F(SpotTest, ABuysFeeInTheCoinBoughtIsNotHeldAndACloseSellsWhatIsHeld) {
    start();
    place(OrderSide::Buy, 0.01, 26000.0, "spot-fee");
    EXPECT_EQ(next_update().status, OrderStatus::Created);
    ASSERT_TRUE(ins.bybit.trade(kKey, "spot-fee", "0.01", "26000"));
    while (next_update().status != OrderStatus::Filled && !HasFailure()) {}
    const auto bought = trades->try_recv();
    ASSERT_TRUE(bought.has_value());
    EXPECT_EQ(bought->quantity, 0.00999);
    EXPECT_EQ(bought->entry_price, 26000);
    auto position = trader->position(btc);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->long_.quantity, 0.00999);
    const auto closable = closable_quantity(trader->state(), btc, OrderSide::Sell, true);
    ASSERT_TRUE(closable.has_value());
    EXPECT_EQ(*closable, 0.00999);

    const json::Value sell = place(OrderSide::Sell, *closable, std::nullopt, "spot-close");
    EXPECT_EQ(text(sell, "qty"), "0.00999");
    while (next_update().status != OrderStatus::Filled && !HasFailure()) {}
    const auto sold = trades->try_recv();
    ASSERT_TRUE(sold.has_value());
    EXPECT_EQ(sold->quantity, 0.00999);
    position = trader->position(btc);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->long_.quantity, 0);
    EXPECT_EQ(position->short_.quantity, 0);
}

// A market buy sent with "marketUnit" "baseCoin" goes out as its quantity in BTC, needing no price, and its updates
// are sized in BTC from the start; a reduce-only order, which spot has not, is refused before sending.
TEST_F(SpotTest, AMarketBuyInTheBaseCoinGoesOutAsItsQuantityAndAReduceOnlyOneIsRefused) {
    start();
    OrderRequest request;
    request.currency_pair = btc;
    request.order_type = OrderType::market();
    request.quantity = 0.004;
    request.client_order_id = ClientOrderId("spot-base");
    request.extra_params = zq_core::domain::ExtraParams{{"marketUnit", "baseCoin"}};
    ASSERT_TRUE(run(trader->place_order(request)).has_value());
    const json::Value buy = support::json_of(ins.bybit.requests("/v5/order/create").back().body);
    EXPECT_EQ(text(buy, "qty"), "0.004");
    EXPECT_EQ(text(buy, "marketUnit"), "baseCoin");
    const UnifiedOrderUpdate created = next_update();
    EXPECT_EQ(created.size, 0.004);
    const UnifiedOrderUpdate filled = next_update();
    EXPECT_EQ(filled.status, OrderStatus::Filled);
    EXPECT_EQ(filled.size, 0.004);
    EXPECT_EQ(filled.filled_size, 0.004);
    EXPECT_EQ(filled.price, 27000);

    const std::size_t sent = ins.bybit.requests("/v5/order/create").size();
    OrderRequest reduce;
    reduce.currency_pair = btc;
    reduce.side = OrderSide::Sell;
    reduce.order_type = OrderType::market();
    reduce.quantity = 0.002;
    reduce.reduce_only = true;
    auto refused = run(trader->place_order(reduce));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Refused before sending: BybitSpot has no reduce-only orders: a spot order buys or sells outright");
    EXPECT_EQ(ins.bybit.requests("/v5/order/create").size(), sent);
}

// A market buy whose execution push never comes, and whose read over REST after the wait fails, is asked again (after a
// second, not a minute) until what it filled is known: its execution is delivered in BTC at its price, then its end.
TEST_F(SpotTest, AFillWhoseExecutionIsNotPushedAndWhoseReadFailsIsAskedAgainUntilItIsKnown) {
    ExchangeTraderOptions options;
    options.fill_wait = 50ms;
    options.recheck_wait = 20ms;
    start(options);
    ins.bybit.report_executions({});  // the execution is listed over REST only
    support::BybitFailure down;
    down.ret_code = 10016;
    down.ret_msg = "Server error";
    ins.bybit.fail_next("/v5/execution/list", down);
    const std::size_t asked = ins.bybit.requests("/v5/execution/list").size();
    place(OrderSide::Buy, 0.004, std::nullopt, "spot-buy");
    EXPECT_EQ(next_update().status, OrderStatus::Created);
    // Its execution, then its end: 0.003851 BTC bought at 27000.
    const UnifiedOrderUpdate execution = next_update();
    EXPECT_EQ(execution.filled_size, 0.003851);
    EXPECT_EQ(execution.price, 27000);
    EXPECT_FALSE(execution.fill_id.empty());
    EXPECT_FALSE(execution.fill_from_totals);
    const UnifiedOrderUpdate filled = next_update();
    EXPECT_EQ(filled.status, OrderStatus::Filled) << capture->report();
    EXPECT_EQ(filled.size, 0.003851);
    EXPECT_EQ(filled.filled_size, 0.003851);
    EXPECT_EQ(ins.bybit.requests("/v5/execution/list").size(), asked + 2);
    const auto bought = trades->try_recv();
    ASSERT_TRUE(bought.has_value());
    EXPECT_EQ(bought->quantity, 0.003847149);  // less the fee in BTC, as listed with the execution
    EXPECT_EQ(bought->entry_price, 27000);
}

// A time of the exchange's `seconds` after the trader started (this machine's clock, as the stand-ins' is): the
// milliseconds since the epoch, as Bybit writes them.
std::string after_start(int seconds) {
    static const std::uint64_t started = zq_core::utils::now_millis();
    return std::to_string(started + static_cast<std::uint64_t>(seconds) * 1000);
}

// Bybit's execution of a spot market buy of 100 USDT placed by another program, as its stream tells it.
std::string execution(const std::string& id, const std::string& qty, const std::string& price, const std::string& value,
                      const std::string& leaves, const std::string& time) {
    return R"({"id":"p-)" + id + R"(","topic":"execution","creationTime":)" + time +
           R"(,"data":[{"category":"spot",)"
           R"("symbol":"BTCUSDT","execFee":"0","execId":")" +
           id + R"(","execQty":")" + qty + R"(","execType":"Trade","execValue":")" + value + R"(","execPrice":")" +
           price + R"(","isMaker":false,"feeRate":"0.001","tradeIv":"","markIv":"","blockTradeId":"","leavesQty":")" +
           leaves +
           R"(","orderId":"by-hand-1","orderLinkId":"","orderQty":"100","orderPrice":"0","orderType":"Market",)"
           R"("stopOrderType":"","side":"Buy","execTime":")" +
           time + R"(","seq":1}]})";
}

// It is known first by its executions (0.002 at 25000, then the last 0.0019 at 26000): every size is in BTC, the
// estimate of what the order buys (0.004 at the first fill's price) until it has filled, then what it bought; the
// order's own push then says nothing new.
TEST_F(SpotTest, AMarketBuyKnownFirstByItsExecutionsIsSizedInBtc) {
    start();
    ins.bybit_stream.publish("execution", execution("e-1", "0.002", "25000", "50", "50", after_start(61)), kKey);
    ins.bybit_stream.publish("execution", execution("e-2", "0.0019", "26000", "49.4", "0", after_start(62)), kKey);
    ins.bybit_stream.publish(
        "order",
        R"({"id":"p-o","topic":"order","creationTime":)" + after_start(62) +
            R"(,"data":[{"category":"spot","symbol":"BTCUSDT",)"
            R"("orderId":"by-hand-1","orderLinkId":"","side":"Buy","orderType":"Market","orderStatus":"Filled",)"
            R"("price":"0","qty":"100","cumExecQty":"0.0039","cumExecValue":"99.4","avgPrice":"25487.17948717",)"
            R"("leavesQty":"0","leavesValue":"0","timeInForce":"IOC","createdTime":")" +
            after_start(60) + R"(","updatedTime":")" + after_start(62) + R"("}]})",
        kKey);
    struct Seen {
        OrderStatus status;
        double size, filled, remain;
    };
    const Seen expected[] = {{OrderStatus::Created, 0.004, 0, 0.004},
                             {OrderStatus::PartiallyFilled, 0.004, 0.002, 0.002},
                             {OrderStatus::Filled, 0.0039, 0.0039, 0}};
    for (const Seen& seen : expected) {
        const UnifiedOrderUpdate update = next_update();
        EXPECT_EQ(update.exchange_order_id, "by-hand-1");
        EXPECT_EQ(update.status, seen.status);
        EXPECT_EQ(update.size, seen.size) << zq_core::domain::name(seen.status);
        EXPECT_EQ(update.filled_size, seen.filled) << zq_core::domain::name(seen.status);
        EXPECT_EQ(update.remain_size, seen.remain) << zq_core::domain::name(seen.status);
    }
    const auto position = trader->position(btc);
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->long_.quantity, 0.0039);
    // Nothing more: the next update is that of a limit order placed now.
    place(OrderSide::Buy, 0.001, 25000.0, "marker");
    EXPECT_EQ(next_update().client_order_id, "marker") << capture->report();
}

// 1,000 at 20,000 and 1,000 at 25,000: each fill at its own price, and a position of 2,000 at 22,222.22.
TEST_F(SpotTest, AnInverseTradersFillsComeAtTheirPricesAndItsPositionAveragesHarmonically) {
    const CurrencyPair btc_usd("BTC", "USD");
    fill_at("20000");
    start({}, exchanges::BybitInverse, btc_usd);
    place(OrderSide::Buy, 1000, std::nullopt, "inverse-1", btc_usd);
    EXPECT_EQ(next_update().status, OrderStatus::Created);
    const UnifiedOrderUpdate first = next_update();
    EXPECT_EQ(first.status, OrderStatus::Filled);
    EXPECT_EQ(first.price, 20000);
    auto traded = trades->try_recv();
    ASSERT_TRUE(traded.has_value());
    EXPECT_EQ(traded->quantity, 1000);
    EXPECT_EQ(traded->entry_price, 20000);

    fill_at("25000");
    place(OrderSide::Buy, 1000, std::nullopt, "inverse-2", btc_usd);
    EXPECT_EQ(next_update().status, OrderStatus::Created);
    EXPECT_EQ(next_update().price, 25000);
    const auto position = trader->position(btc_usd);
    ASSERT_TRUE(position.has_value()) << position.error().message();
    EXPECT_EQ(position->long_.quantity, 2000);
    EXPECT_NEAR(position->long_.avg_price, 22222.2222222, 1e-6);

    // The account's balance is that of its BTC.
    const auto balance = run(trader->get_current_available_balance(btc_usd));
    ASSERT_TRUE(balance.has_value()) << balance.error().message();
    EXPECT_EQ(*balance, 0.9);
}

}  // namespace
}  // namespace exchange_trader_spot_test
}  // namespace kestrelon::trader
