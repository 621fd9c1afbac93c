// A trading follower's account side against the Bybit stand-in: its equity, and the stop's cancelling of the open
// orders the exchange lists; and what the stop closes: what the copies hold, over the follower's own trader.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/server/trading_follower.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/exchange_trader_fixture.h"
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
        follower =
            std::make_unique<TradingFollower>(nullptr, nullptr, ri_vevizidav::client::make_unified(std::move(*client)),
                                              "USDT", ExtraParams{{"account_type", "UNIFIED"}}, "");
    }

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

TEST_F(TradingFollowerAccount, CancelsTheListedOrders) {
    const CurrencyPair btc("BTC", "USDT");
    bybit.add_open_orders("BTCUSDT", 2);
    auto orders = run(follower->open_orders({btc}));
    ASSERT_TRUE(orders) << orders.error();
    ASSERT_EQ(orders->size(), 2u);
    for (const auto& order : *orders) ASSERT_TRUE(run(follower->cancel_order(order)));
    EXPECT_EQ(bybit.open_order_count(), 0u);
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

using server::TradingFollower;
using zq_core::domain::OrderSide;
using zq_core::domain::PositionSide;

// The stop closes what the follower's copies hold, as the leader's close does: a position the account held before
// it followed is not sold. A close with nothing to close names the follower.
TEST_F(ExchangeTraderTest, AFollowersStopClosesWhatItsCopiesHoldAndNothingElse) {
    const CurrencyPair btc("BTC", "USDT");
    const auto params = follower_params("auth0|user0");
    auto trader = built(params);
    ASSERT_TRUE(trader);
    auto strategy = run(strategy::LiveStrategy::create(trader, params));
    ASSERT_TRUE(strategy.has_value());
    TradingFollower follower(std::move(*strategy), trader, kestrelon::testing::fake_rest_client(fakes), "USDT",
                             std::nullopt, records::account_prefix(params));
    // Held before following: 0.5 long. Nothing of the copies yet: nothing to close, and nothing sent.
    fakes->positions_held[0].quantity = 0.5;
    fakes->positions_held[0].position_side = PositionSide::OneWayLong;
    auto none = run(follower.open_positions({btc}));
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
    const runtime::StrategyRequest close =
        runtime::request::Close{platform::text::Uuid::new_v4(), OrderSide::Buy, 0.01, btc};
    (void)run(follower.dispatch(close));
    EXPECT_TRUE(fakes->placed.empty());
    EXPECT_TRUE(capture->logged({.level = Level::Error,
                                 .message = "[follower \"auth0|user0\"] Attempted call to strategy.close() with no "
                                            "position to close."}))
        << capture->dump();

    // A copy bought 0.01: that is what the stop closes, with one reduce-only market sell.
    auto bought = order_in("ex-1", OrderStatus::Filled, 0.01);
    bought.size = 0.01;
    bought.order_type = OrderType::market();
    ASSERT_TRUE(run(follower.handle_order_update(bought)));
    auto held = run(follower.open_positions({btc}));
    ASSERT_TRUE(held) << held.error();
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].side, OrderSide::Buy);
    EXPECT_EQ((*held)[0].quantity, 0.01);
    auto closed = run(follower.close_position((*held)[0]));
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_FALSE(closed->empty());  // the closing order's exchange id, whose end the stop's wind-down waits for
    ASSERT_EQ(fakes->placed.size(), 1u);
    const auto& sent = fakes->placed[0];
    EXPECT_EQ(sent.side, OrderSide::Sell);
    EXPECT_EQ(sent.quantity, 0.01);
    EXPECT_TRUE(sent.reduce_only);
    EXPECT_EQ(sent.order_type, OrderType::market());
    run(trader->close());
}

}  // namespace
}  // namespace server_trading_follower_stop_test
}  // namespace kestrelon::trader::exchange_trader_test
