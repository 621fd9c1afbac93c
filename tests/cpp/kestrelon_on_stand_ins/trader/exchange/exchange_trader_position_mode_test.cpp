// The position mode of an account whose market has one mode for the whole account (Binance's, OKX's and Gate.io's
// futures), asked as a trader is built through the production access against the stand-ins (as `Trader.connect` and
// a live run build it): a trader is built only in the account's mode, and says which mode the account trades in
// otherwise.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/okx.h"

namespace kestrelon::trader {
namespace exchange_trader_position_mode_test {
namespace {

using kestrelon::testing::run;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeCredentials;
namespace exchanges = zq_core::domain::exchanges;

struct Market {
    std::string name;  // as the account's market is named in the refusal
    std::function<ExchangeCredentials()> credentials;
    std::function<void(bool hedge)> set_account_mode;
};

// Six markets, two account modes and two asked modes make 24 combinations. In the 12 where the
// modes agree a trader must be built, and in the other 12 it must be refused.
TEST(AccountPositionMode, ATraderIsBuiltInTheAccountsModeOnly) {
    auto& binance = binance_stand_ins().binance;
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    ASSERT_TRUE(binance.serve_recorded_coinm_bodies());
    auto& okx = okx_stand_ins().okx;
    // Builds the answer Binance gives about its position mode, for example
    // {"dualSidePosition":true} for a hedge account.
    const auto dual = [](bool hedge) { return std::string(R"({"dualSidePosition":)") + (hedge ? "true}" : "false}"); };
    const auto binance_market = [&](zq_core::domain::Exchange exchange, std::string name, std::string route) {
        return Market{name,
                      [exchange] {
                          return ExchangeCredentials::make(exchange, Environment::Mainnet, "factory-key",
                                                           "factory-secret");
                      },
                      [&binance, route, dual](bool hedge) { binance.set_body(route, dual(hedge)); }};
    };
    const auto okx_market = [&](zq_core::domain::Exchange exchange, std::string name) {
        return Market{name,
                      [exchange] {
                          // OKX credentials carry a passphrase besides the key and secret, unlike
                          // those of the other two exchanges here.
                          return ExchangeCredentials::make(exchange, Environment::Mainnet, "okx-key", "okx-secret",
                                                           "okx-passphrase");
                      },
                      [&okx](bool hedge) { okx.set_position_mode(hedge ? "long_short_mode" : "net_mode"); }};
    };
    auto& gateio = gateio_stand_ins().gateio;
    const auto gateio_market = [&](zq_core::domain::Exchange exchange, std::string name) {
        return Market{name,
                      [exchange] {
                          return ExchangeCredentials::make(exchange, Environment::Mainnet, "gateio-key",
                                                           "gateio-secret");
                      },
                      [&gateio](bool hedge) { gateio.set_dual_mode(hedge); }};
    };
    // The names must match the refusal's wording exactly, since the expected message is put
    // together from them.
    const std::vector<Market> markets = {
        binance_market(exchanges::BinanceLinear, "binance_linear", "GET /fapi/v1/positionSide/dual"),
        binance_market(exchanges::BinanceInverse, "binance_inverse", "GET /dapi/v1/positionSide/dual"),
        okx_market(exchanges::OkxLinear, "okx_linear"),
        okx_market(exchanges::OkxInverse, "okx_inverse"),
        gateio_market(exchanges::GateIoLinear, "gate_io_linear"),
        gateio_market(exchanges::GateIoInverse, "gate_io_inverse"),
    };
    for (const Market& market : markets) {
        for (const bool account_hedge : {false, true}) {
            for (const bool asked_hedge : {false, true}) {
                SCOPED_TRACE(market.name + (account_hedge ? ", a hedge account" : ", a one-way account") +
                             (asked_hedge ? ", hedge asked" : ", one-way asked"));
                // The mode must be set before the trader is created, because it is asked for
                // during building.
                market.set_account_mode(account_hedge);
                records::LiveStrategyParams params;
                params.hedge_mode = asked_hedge;
                // Only the hedge setting departs from the default parameters, so the outcome turns
                // on the two modes alone.
                auto built = run(ExchangeTrader::create(market.credentials(), std::nullopt, params));
                if (account_hedge == asked_hedge) {
                    // The streamed message is evaluated only when the assertion fails, so error()
                    // is not called on a result that holds a trader.
                    ASSERT_TRUE(built) << built.error().message();
                    // The trader is closed before the next combination changes the mode and builds
                    // another on the same account.
                    run((*built)->close());
                    continue;
                }
                // A fatal assertion is needed here: reading error() below from a result that holds
                // a trader would be undefined.
                ASSERT_FALSE(built);
                // The whole text is compared, and it names both sides of the conflict. A hedge
                // account asked for one-way reads "in hedge mode, but hedge_mode=False asks for
                // one-way mode", with the setting spelled as Python writes it.
                const std::string expected =
                    account_hedge ? "The account trades " + market.name +
                                        " in hedge mode, but hedge_mode=False asks for one-way mode: switch the "
                                        "account's position mode or hedge_mode"
                                  : "The account trades " + market.name +
                                        " in one-way mode, but hedge_mode=True asks for hedge mode: switch the "
                                        "account's position mode or hedge_mode";
                EXPECT_EQ(built.error().message(), expected);
            }
        }
    }
    // The program's other tests find the accounts in one-way mode again.
    for (const Market& market : markets) market.set_account_mode(false);
    EXPECT_EQ(binance.refused_requests(), 0u);
    EXPECT_EQ(okx.refused_requests(), 0u);
    EXPECT_EQ(gateio.refused_requests(), 0u);
}

}  // namespace
}  // namespace exchange_trader_position_mode_test
}  // namespace kestrelon::trader
