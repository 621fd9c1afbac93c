// A trading follower's account side against the Bybit stand-in: its equity, and the stop's cancelling of open
// orders and reduce-only closing of positions as the exchange lists them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/server/trading_follower.h"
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
                                              "USDT", ExtraParams{{"account_type", "UNIFIED"}}, false);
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

TEST_F(TradingFollowerAccount, CancelsTheListedOrdersAndClosesThePositionsReduceOnly) {
    const CurrencyPair btc("BTC", "USDT");
    bybit.add_open_orders("BTCUSDT", 2);
    auto orders = run(follower->open_orders({btc}));
    ASSERT_TRUE(orders) << orders.error();
    ASSERT_EQ(orders->size(), 2u);
    for (const auto& order : *orders) ASSERT_TRUE(run(follower->cancel_order(order)));
    EXPECT_EQ(bybit.open_order_count(), 0u);

    auto positions = run(follower->open_positions({btc}));
    ASSERT_TRUE(positions) << positions.error();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ((*positions)[0].side, OrderSide::Buy);
    EXPECT_EQ((*positions)[0].quantity, 0.5);
    auto closing = run(follower->close_position((*positions)[0]));
    ASSERT_TRUE(closing) << closing.error();
    EXPECT_TRUE(closing->starts_with("order-")) << *closing;  // the exchange's id, as its stream names the order
    const auto placed = bybit.requests("/v5/order/create");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NE(placed[0].body.find(R"("side":"Sell")"), std::string::npos) << placed[0].body;
    EXPECT_NE(placed[0].body.find(R"("orderType":"Market")"), std::string::npos) << placed[0].body;
    EXPECT_NE(placed[0].body.find(R"("qty":"0.5")"), std::string::npos) << placed[0].body;
    EXPECT_NE(placed[0].body.find(R"("reduceOnly":true)"), std::string::npos) << placed[0].body;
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
