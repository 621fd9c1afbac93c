// The exchange trader's balance on every Bybit market the factory builds, through the production access against
// the Bybit stand-in: each account is asked for its settlement coin in its own account type and answers with it.

#include <gtest/gtest.h>

#include <string>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/client_fixture.h"
#include "support/bybit_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader {
namespace trader_exchange_trader_balance_test {
namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;

class ExchangeTraderBalanceTest : public ::testing::Test {
protected:
    // Every Bybit market's client on the stand-in.
    AccessSettings settings() const {
        AccessSettings out;
        out.rest.of(exchanges::BybitLinear) = stand_in_settings(ca, bybit);
        return out;
    }

    support::TestCa ca;
    support::BybitStandIn bybit{ca, "test-key", "test-secret"};
};

TEST_F(ExchangeTraderBalanceTest, EveryBybitMarketReadsItsSettlementCoinsBalance) {
    const auto coin = [](std::string name, std::string available) {
        return R"({"coin":")" + name + R"(","equity":"1","usdValue":"1","walletBalance":"1","availableToWithdraw":")" +
               available +
               R"(","borrowAmount":"","availableToBorrow":"","accruedInterest":"0","totalOrderIM":"0",)"
               R"("totalPositionIM":"0","totalPositionMM":"0","unrealisedPnl":"0","cumRealisedPnl":"0","bonus":"0"})";
    };
    bybit.set_result("/v5/account/wallet-balance",
                     R"({"list":[{"accountType":"UNIFIED","accountIMRate":"0","accountMMRate":"0","totalEquity":"1",)"
                     R"("totalWalletBalance":"1","totalMarginBalance":"1","totalAvailableBalance":"1",)"
                     R"("totalPerpUPL":"0","totalInitialMargin":"0","totalMaintenanceMargin":"0","coin":[)" +
                         coin("USDT", "90") + "," + coin("BTC", "1.5") + "," + coin("USDC", "250") + "]}]}");
    struct Case {
        Exchange exchange;
        CurrencyPair symbol;
        double available;
        std::string request;  // the balance request's target
    };
    // The stand-in's linear account is a unified one; the trader learns that of linear accounts only.
    const Case cases[] = {
        {exchanges::BybitLinear, {"BTC", "USDT"}, 90, "/v5/account/wallet-balance?accountType=UNIFIED&coin=USDT"},
        {exchanges::BybitInverse, {"BTC", "USD"}, 1.5, "/v5/account/wallet-balance?accountType=CONTRACT&coin=BTC"},
        {exchanges::BybitOption, {"BTC", "USDC"}, 250, "/v5/account/wallet-balance?accountType=CONTRACT&coin=USDC"},
        {exchanges::BybitSpot, {"BTC", "USDT"}, 90, "/v5/account/wallet-balance?accountType=SPOT&coin=USDT"},
        {exchanges::BybitSpotMargin, {"BTC", "USDT"}, 90, "/v5/account/wallet-balance?accountType=CONTRACT&coin=USDT"},
        {exchanges::BybitCopyTrade, {"BTC", "USDT"}, 90, "/contract/v3/private/copytrading/wallet/balance"},
    };
    for (const Case& c : cases) {
        const std::string name = platform::text::debug(c.exchange);
        // As the Python `Trader` builds it: no candle topics, no active-order interval.
        auto trader = testing::run(ExchangeTrader::create(
            ExchangeCredentials::make(c.exchange, Environment::Mainnet, "test-key", "test-secret"), std::nullopt,
            records::LiveStrategyParams{}, exchange_access(settings())));
        ASSERT_TRUE(trader.has_value()) << name << ": " << trader.error().message();
        auto available = testing::run((*trader)->get_current_available_balance(c.symbol));
        ASSERT_TRUE(available.has_value()) << name << ": " << available.error().message();
        EXPECT_EQ(*available, c.available) << name;
        const std::string path = c.request.substr(0, c.request.find('?'));
        const auto asked = bybit.requests(path);
        ASSERT_FALSE(asked.empty()) << name;
        EXPECT_EQ(asked.back().target, c.request) << name;
    }
    EXPECT_EQ(bybit.refused_requests(), 0U);
}

}  // namespace
}  // namespace trader_exchange_trader_balance_test
}  // namespace kestrelon::trader
