// A trading follower's account side against the Bybit stand-in: its equity, and the stop's cancelling of the open
// orders the exchange lists; and what the stop closes: what the copies hold, over the follower's own trader.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/server/hub.h"
#include "kestrelon/server/join_hub.h"
#include "kestrelon/server/trading_follower.h"
#include "kestrelon/support/fake_trader.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/exchange/exchange_trader_fixture.h"
#include "platform/async/runtime.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/bybit/client_fixture.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/client/unified_adapter.h"
#include "support/bybit_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace server_trading_follower_test {
namespace {

using namespace zq_core::domain;
using kestrelon::server::TradingFollower;

template <class T>
T run(platform::async::Awaitable<T> operation) {
    std::optional<T> out;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> { out.emplace(co_await std::move(operation)); });
    return std::move(*out);
}

class TradingFollowerAccount : public ::testing::Test {
protected:
    void SetUp() override {
        auto client = run(ri_vevizidav::bybit::linear::rest::Client::create(
            "test-key", "test-secret", Environment::Mainnet, std::nullopt, std::nullopt, new_string_cache(100),
            stand_in_settings(ca, bybit)));
        ASSERT_TRUE(client) << client.error().message();
        // The follower's trader books the orders it placed: "mine-..." here.
        trader->books = [](const std::string& id, const std::string&) { return id.starts_with("mine-"); };
        follower =
            std::make_unique<TradingFollower>(nullptr, trader, ri_vevizidav::client::make_unified(std::move(*client)),
                                              "USDT", ExtraParams{{"account_type", "UNIFIED"}}, "");
    }

    std::shared_ptr<kestrelon::testing::FakeTrader> trader = std::make_shared<kestrelon::testing::FakeTrader>(false);
    support::TestCa ca;
    support::BybitStandIn bybit{ca, "test-key", "test-secret"};
    std::unique_ptr<TradingFollower> follower;
};

TEST_F(TradingFollowerAccount, ReadsTheEquityOfTheSettlementCoin) {
    auto equity = run(follower->equity());
    ASSERT_TRUE(equity) << equity.error();
    EXPECT_EQ(*equity, 100.0);
    EXPECT_EQ(bybit.requests("/v5/account/wallet-balance")[0].target,
              "/v5/account/wallet-balance?accountType=UNIFIED&coin=USDT");
}

// The stop cancels the follower's own open orders: what the user placed on the account by hand stays.
TEST_F(TradingFollowerAccount, CancelsItsOwnListedOrdersAndNoOther) {
    const CurrencyPair btc("BTC", "USDT");
    bybit.add_open_orders("BTCUSDT", 2, "linear", "mine-");
    bybit.add_open_orders("BTCUSDT", 1);
    auto orders = run(follower->open_orders({btc}));
    ASSERT_TRUE(orders) << orders.error();
    std::string listed;
    for (const auto& order : *orders) listed += (listed.empty() ? "" : ", ") + order.order_id;
    ASSERT_EQ(orders->size(), 2u) << "the stop lists the follower's own two open orders (\"mine-1\", \"mine-2\") "
                                     "and not the user's third; listed: "
                                  << listed;
    for (const auto& order : *orders) {
        auto cancelled = run(follower->cancel_order(order));
        ASSERT_TRUE(cancelled) << "the cancel of " << order.order_id << ": " << cancelled.error();
    }
    EXPECT_EQ(bybit.open_order_count(), 1u) << "the user's order alone stays open once the stop cancelled " << listed;
}

}  // namespace
}  // namespace server_trading_follower_test

namespace server_trading_follower_test {
namespace {

// A follower whose exchange refused it is 422; one whose exchange could not be reached or answered what does not
// read is 502 (a later try may succeed), whatever context the error was given on its way.
TEST(BuildTradingFollower, ATraderThatCannotBeMadeAnswersWhatTheExchangeDid) {
    using zq_core::client::rest::RestClientError;
    const auto rest = [](RestClientError error) { return GeneralError::wrap(error, error.to_string()); };
    struct Case {
        std::string name;
        GeneralError error;
        std::uint16_t status;
    };
    const std::vector<Case> cases = {
        {"a refusal of our own", GeneralError("the account is in hedge mode"), 422},
        {"the key refused",
         rest(ExchangeError::make(ExchangeErrorKind::Authentication, "error sign!", 10004))
             .context("Failed to retrieve symbol info for BTC/USDT"),
         422},
        {"the symbol not traded", rest(ExchangeError::make(ExchangeErrorKind::UnviableParameter, "bad symbol", 10001)),
         422},
        {"unreachable", rest(ExchangeError::send_error("Connection refused")), 502},
        {"timed out", rest(ExchangeError::timeout("no answer within 10s")).context("Failed creating a client"), 502},
        {"busy", rest(ExchangeError::make(ExchangeErrorKind::ServiceUnavailable, "maintenance", std::nullopt)), 502},
        {"an answer that does not read", rest(platform::json::Error("expected value at line 1 column 1")), 502},
    };
    for (const auto& c : cases) {
        kestrelon::server::TraderFactory refusing = [error = c.error](ExchangeCredentials,
                                                                      kestrelon::records::LiveStrategyParams)
            -> platform::async::Awaitable<kestrelon::runtime::RuntimeResult<kestrelon::runtime::TraderHandle>> {
            co_return std::unexpected(error);
        };
        auto built = run(kestrelon::server::build_trading_follower(
            refusing, ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "k", "planted-secret"),
            {}, {}));
        ASSERT_FALSE(built) << c.name;
        EXPECT_EQ(built.error().status, c.status) << c.name;
        EXPECT_EQ(built.error().message, "Failed to create a trader: " + c.error.message()) << c.name;
    }
}

}  // namespace
}  // namespace server_trading_follower_test

namespace kestrelon::trader::exchange_trader_test {
namespace server_trading_follower_stop_test {
namespace {

using platform::async::Awaitable;
using server::TradingFollower;
using zq_core::domain::OrderSide;

// The fills of an order on the follower's account: `client` its client order id, `filled` of `size` filled at 27000.
UnifiedOrderUpdate fill_of(std::string exchange_id, std::string client, OrderSide side, double size, double filled,
                           OrderStatus status) {
    UnifiedOrderUpdate order;
    order.symbol = CurrencyPair("BTC", "USDT");
    order.exchange = exchanges::BybitLinear;
    order.exchange_order_id = std::move(exchange_id);
    order.client_order_id = std::move(client);
    order.price = 27000;
    order.status = status;
    order.filled_size = filled;
    order.side = side;
    order.size = size;
    order.remain_size = size - filled;
    order.order_type = OrderType::market();
    return order;
}

// A follower's position is what its own orders filled: the account's other orders (the user's by hand, another
// program's) reach neither its position nor the leader's `on_copy_trade_update`, and what its closes (the
// leader's, its stop's) send is what its copies hold. A part below the quantity step, which no close can send, is
// told once. A close with nothing to close names the follower.
TEST_F(ExchangeTraderTest, AFollowersPositionIsWhatItsOwnOrdersFilledAndNothingElse) {
    const CurrencyPair btc("BTC", "USDT");
    const auto params = follower_params("auth0|user0");
    auto trader = built(params);
    ASSERT_TRUE(trader);
    auto strategy = run(strategy::LiveStrategy::create(trader, params));
    ASSERT_TRUE(strategy.has_value());
    auto follower =
        std::make_shared<TradingFollower>(std::move(*strategy), trader, kestrelon::testing::fake_rest_client(fakes),
                                          "USDT", std::nullopt, records::account_prefix(params));
    auto [leader, requests] = platform::async::broadcast<runtime::LeaderEvent>(16);
    auto hub = std::make_shared<server::Hub>(platform::async::runtime().executor(), std::move(requests));
    auto copy_trades = hub->subscribe_copy_trade_updates();
    auto joined = run(test_hub::join_hub(hub, server::User{"auth0|user0", "f@example.com", "token-f"}, follower,
                                         server::Params{}, "ct-f"));
    ASSERT_TRUE(joined.has_value()) << joined.error();
    const auto next_trade = [&]() -> std::optional<records::Trade> {
        for (;;) {
            auto event = support::receive_in_time(platform::async::runtime(), copy_trades.updates, 10s);
            if (!event.has_value() || !event->has_value()) return std::nullopt;
            if (const auto* trade = std::get_if<runtime::copy_trade::Trade>(&**event)) return trade->data;
        }
    };
    const auto copy = [&](double quantity) {
        trader::OrderParams order;
        order.quantity = quantity;
        order.symbol = btc;
        const runtime::StrategyRequest request = runtime::request::Order{platform::text::Uuid::new_v4(), order};
        (void)run(follower->dispatch(request));
        std::lock_guard lock(fakes->mutex);
        return fakes->placed.back().client_order_id->value;
    };
    const auto placed = [&] {
        std::lock_guard lock(fakes->mutex);
        return fakes->placed.size();
    };

    // Nothing of the copies yet: nothing to close, and nothing sent (said at INFO: every follower holding nothing
    // hears the leader's close).
    const runtime::StrategyRequest close =
        runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, 0.02, btc};
    (void)run(follower->dispatch(close));
    EXPECT_EQ(placed(), 0u);
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[follower \"auth0|user0\"] Attempted call to strategy.close() with no "
                                            "position to close."}))
        << capture->report();

    // The user buys 0.3 by hand (no client order id), another program's orders sell 1 three times; then the
    // copies fill 0.01 and 0.0005 (the second cancelled with that).
    const std::string first = copy(0.01);
    const std::string second = copy(0.01);
    push({fill_of("ex-hand", "", OrderSide::Buy, 0.3, 0.3, OrderStatus::Filled),
          fill_of("ex-other-1", "other-1", OrderSide::Sell, 1, 1, OrderStatus::Filled),
          fill_of("ex-other-2", "other-2", OrderSide::Sell, 1, 1, OrderStatus::Filled),
          fill_of("ex-other-3", "other-3", OrderSide::Sell, 1, 1, OrderStatus::Filled),
          fill_of("ex-1", first, OrderSide::Buy, 0.01, 0.01, OrderStatus::Filled),
          fill_of("ex-2", second, OrderSide::Buy, 0.01, 0.0005, OrderStatus::PartiallyFilledCancelled)});
    // Only the copies reach the leader, in order.
    const auto first_trade = next_trade();
    ASSERT_TRUE(first_trade);
    EXPECT_EQ(first_trade->quantity, 0.01);
    EXPECT_EQ(first_trade->side, OrderSide::Buy);
    const auto second_trade = next_trade();
    ASSERT_TRUE(second_trade);
    EXPECT_EQ(second_trade->quantity, 0.0005);
    EXPECT_TRUE(capture->logged({.level = Level::Info,
                                 .message = "[follower \"auth0|user0\"] Order update of order ex-other-1 left alone: "
                                            "the follower did not place it"}))
        << capture->report();

    // What the stop would close: the copies' 0.0105 long.
    auto held = run(follower->open_positions({btc}));
    ASSERT_TRUE(held) << held.error();
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].side, OrderSide::Buy);
    EXPECT_EQ((*held)[0].quantity, 0.0105);

    // The leader's close of 0.02 sends one reduce-only market sell of 0.01, what the step lets of the copies'
    // 0.0105; the 0.0005 left is told once.
    (void)run(follower->dispatch(close));
    ASSERT_EQ(placed(), 3u);
    {
        std::lock_guard lock(fakes->mutex);
        const auto& sent = fakes->placed[2];
        EXPECT_EQ(sent.side, OrderSide::Sell);
        EXPECT_EQ(sent.quantity, 0.01);
        EXPECT_TRUE(sent.reduce_only);
        EXPECT_EQ(sent.order_type, OrderType::market());
    }
    EXPECT_EQ(capture->count({.level = Level::Warn, .contains = "stays on its account"}), 1u) << capture->report();
    EXPECT_TRUE(
        capture->logged({.level = Level::Warn,
                         .target = "kestrelon::server",
                         .message = "[follower \"auth0|user0\"] 0.0005 BTC/USDT of the follower's long position "
                                    "stays on its account after the leader's close: it is below the quantity "
                                    "step of BTC/USDT (3 decimals), which no order can close"}))
        << capture->report();
    EXPECT_EQ(run(hub->remove(server::User{"auth0|user0", "f@example.com", "token-f"})), server::Hub::Removal::Removed);
    run(hub->close());
}

}  // namespace
}  // namespace server_trading_follower_stop_test
}  // namespace kestrelon::trader::exchange_trader_test
