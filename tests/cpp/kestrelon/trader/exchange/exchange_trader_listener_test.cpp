// The exchange trader's position and wallet subscriptions through the production access, on markets without such a
// listener: refused in the listener factory's words, kind included, the same way on every market.

#include <gtest/gtest.h>

#include <string>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "platform/text/debug.h"
#include "support/gmex_stand_in.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "support/zoomex_stand_in.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace kestrelon::trader {
namespace trader_exchange_trader_listener_test {
namespace {

using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;

TEST(ExchangeTraderListeners, AMarketWithoutTheListenerIsRefusedInTheFactorysWords) {
    support::TestCa ca;
    support::ZoomexStandIn zoomex{ca, "test-key", "test-secret"};
    support::GmexStandIn gmex{ca, "test-key"};
    ASSERT_TRUE(zoomex.serve_recorded_bodies());
    AccessSettings settings;
    settings.rest.of(exchanges::ZoomexLinear) = support::stand_in_settings(ca, zoomex.host());
    settings.rest.of(exchanges::GmexSpot) = support::stand_in_settings(ca, gmex.host());
    struct Case {
        Exchange exchange;
        std::string position;  // the factory's refusal
        std::string wallet;
    };
    const std::string none_yet = "This exchange has no support yet";
    // Only the Gmex row has two different reasons, which shows that positions and wallets are
    // refused separately and not by one common check.
    const Case cases[] = {
        {exchanges::ZoomexLinear, none_yet, none_yet},
        {exchanges::ZoomexInverse, none_yet, none_yet},
        {exchanges::GmexSpot, "Spot market does not support position listener", none_yet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::text::debug(c.exchange));
        // As the Python `Trader` builds it: no candle topics.
        auto trader = testing::run(ExchangeTrader::create(
            ExchangeCredentials::make(c.exchange, Environment::Mainnet, "test-key", "test-secret"), std::nullopt,
            records::LiveStrategyParams{}, exchange_access(settings)));
        ASSERT_TRUE(trader.has_value()) << trader.error().message();
        auto positions = testing::run((*trader)->subscribe_position_update());
        // Fatal, because error() on a result that holds a value is undefined behaviour.
        ASSERT_FALSE(positions.has_value());
        // "Unknown" is the error's kind, kept between prefix and reason: for Gmex the text reads
        // "Failed creating a position listener: Unknown: Spot market does not support position
        // listener".
        EXPECT_EQ(positions.error().message(), "Failed creating a position listener: Unknown: " + c.position);
        auto wallets = testing::run((*trader)->subscribe_wallet_update());
        ASSERT_FALSE(wallets.has_value());
        EXPECT_EQ(wallets.error().message(), "Failed creating a wallet listener: Unknown: " + c.wallet);
    }
}

}  // namespace
}  // namespace trader_exchange_trader_listener_test
}  // namespace kestrelon::trader
