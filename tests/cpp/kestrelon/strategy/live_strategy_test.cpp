// The live strategy: construction, order-update routing, refused backtest operations and its debug text.

#include <gtest/gtest.h>

#include <memory>

#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/support/fake_trader.h"
#include "kestrelon/support/run.h"
#include "platform/log/capture_sink.h"

namespace kestrelon::strategy {
namespace strategy_live_strategy_test {
namespace {

using testing::FakeTrader;
using testing::run;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;

// Runs a LiveStrategy over an in-memory FakeTrader and compares what the strategy returns with the
// state placed in that fake. The bool passed to FakeTrader picks its kind: with true it takes
// order updates itself, with false the strategy refuses them. Strategies are built either through
// the awaited create or directly through new_with_notification, and coroutine results are read
// through run. Handle is the smallest possible notification, there so that the debug text has
// something to print inside Some(...).
struct Handle final : Notification {
    void write_debug(std::string& out) const override { out.append("Handle"); }
};

// The debug test searches for these exact texts, so the secret here must stay equal to the one
// searched for there. With a different secret that search would find nothing even if the debug
// text printed it.
LiveStrategyParams live_params() {
    LiveStrategyParams params;
    params.api_key = "md-key";
    params.api_secret = "md-planted-secret";
    params.exchange_keys_path = "keys.json";
    return params;
}

TEST(LiveStrategyTest, CreateAwaitsInitAndBothConstructorsKeepTheTrader) {
    auto trader = std::make_shared<FakeTrader>(false);
    auto created = run(LiveStrategy::create(trader, live_params()));
    ASSERT_TRUE(created);
    // Addresses are compared, not contents: both ways of building must keep the very object they
    // were given, because tests change the fake after or before construction and expect the
    // strategy to see it.
    EXPECT_EQ(&(*created)->trader(), trader.get());
    auto with_handle = LiveStrategy::new_with_notification(trader, std::make_shared<Handle>(), live_params());
    EXPECT_EQ(&with_handle->trader_mut(), trader.get());
}

TEST(LiveStrategyTest, RefusesTheBacktestOperations) {
    auto strategy = LiveStrategy::new_with_notification(std::make_shared<FakeTrader>(false), nullptr, live_params());
    // Each refusal comes back as an error value with fixed text, so a caller can test the result
    // instead of catching something.
    EXPECT_EQ(strategy->update_backtest_performance().error().message(),
              "Backtest performance is not supported in LiveTrade");
    EXPECT_EQ(strategy->write_backtest_result({"/run", "performance-x.json"}, {}, {}).error().message(),
              "Backtest performance is not supported in LiveTrade");
    EXPECT_EQ(strategy->continue_permutation("p", std::nullopt).error().message(),
              "Permutations are not supported in LiveTrade");
}

TEST(LiveStrategyTest, OrderUpdatesGoToTheTradersOwnHandling) {
    // The fake that handles updates itself must receive the update exactly once; the count is read
    // from the fake, not from the strategy's result.
    auto local = std::make_shared<FakeTrader>(true);
    auto paper = LiveStrategy::new_with_notification(local, nullptr, live_params());
    ASSERT_TRUE(run(paper->handle_order_update({})));
    EXPECT_EQ(local->handled.size(), 1u);

    // A trader without order-update handling of its own is refused with the fixed text.
    auto other = LiveStrategy::new_with_notification(std::make_shared<FakeTrader>(false), nullptr, live_params());
    auto result = run(other->handle_order_update({}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "Failed to handle order update: unable to downcast dyn StatefulTrader to either LocalTrader or "
              "ExchangeTrader");
}

TEST(LiveStrategyTest, PositionAndBalanceComeFromTheTrader) {
    // The capture has to exist before the calls that log, since the test ends by counting what was
    // logged during its whole run.
    platform::log::ScopedCapture capture;
    auto trader = std::make_shared<FakeTrader>(false);
    const CurrencyPair btc{"BTC", "USDT"};
    trader->add_symbol(btc, 50.0);
    // The position is worked out from the trades: one open Sell of 0.5 at 48 gives a short side of
    // 0.5 with entry 48, not the current price of 50.
    trader->state_mut().trades[btc].push_back({0.5, OrderSide::Sell, 48.0, {}, records::TradeType::Open});
    trader->state_mut().available_balances.push_back({123.0, {}});
    auto strategy = LiveStrategy::new_with_notification(trader, nullptr, live_params());

    const auto position = strategy->position(btc);
    ASSERT_TRUE(position.ok());
    EXPECT_EQ(position.value.short_, (trader::PositionData{0.5, 48.0}));
    EXPECT_EQ(run(strategy->get_current_available_balance(btc)), 123.0);
    EXPECT_EQ(strategy->get_current_price(btc).value, 50.0);

    EXPECT_FALSE(strategy->position(CurrencyPair{"X", "Y"}).ok());
    // Not asked of the account, whose client would answer for any coin.
    auto untraded = run(strategy->get_current_available_balance(CurrencyPair{"ETH", "USDT"}));
    ASSERT_FALSE(untraded.has_value());
    EXPECT_EQ(untraded.error().message(), "Balance refused: ETH/USDT is not a symbol this trader was built with");
    // Two errors match the two refused lookups, X/Y and ETH/USDT. An extra error logged by the
    // BTC/USDT reads would break this count.
    EXPECT_EQ(capture->count({.level = platform::log::Level::Error}), 2u);
}

TEST(LiveStrategyTest, DebugTextListsParamsTraderNotificationAndHidesTheSecret) {
    auto strategy = LiveStrategy::new_with_notification(std::make_shared<FakeTrader>(false), std::make_shared<Handle>(),
                                                        live_params());
    const std::string text = platform::text::debug(*strategy);
    EXPECT_TRUE(text.starts_with("LiveStrategy { params: LiveStrategyParams { exchange: ")) << text;
    // The searched text spans three neighbouring fields, so it also fixes their order, their
    // separators and the placeholder that stands where the secret would be.
    EXPECT_NE(text.find("exchange_keys_path: Some(\"keys.json\"), api_key: \"md-key\", api_secret: <redacted> }"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("md-planted-secret"), std::string::npos);
    EXPECT_TRUE(text.ends_with(", trader: FakeExchangeTrader, notification: Some(Handle) }")) << text;
}

}  // namespace
}  // namespace strategy_live_strategy_test
}  // namespace kestrelon::strategy
