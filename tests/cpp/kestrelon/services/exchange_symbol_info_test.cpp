// The backtests' trading rules, as the production services ask them from the run's exchange: against the KuCoin
// stand-in, a futures pair finds the rules of the contract its orders take, whatever that contract is named.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestrelon/services/default_services.h"
#include "kestrelon/support/run.h"
#include "platform/text/display.h"
#include "support/kucoin_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace kestrelon::services {
namespace services_exchange_symbol_info_test {
namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;

// The services ask mainnet, which reaches the stand-in only through KESTRELON_ENDPOINT_OVERRIDES, read once per
// process: this runs in a child process of its own. Prints each pair's outcome; 0 when every pair found the rules of
// its own contract.
int look_up_on_the_stand_in() {
    support::TestCa ca;
    support::KucoinStandIn kucoin(ca, "kucoin-key", "kucoin-secret", "kucoin-passphrase");
    ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
    const std::string overrides = "https://api-futures.kucoin.com=" + kucoin.futures_origin();
    ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
    struct Case {
        Exchange exchange;
        CurrencyPair pair;
        double min_qty;  // one lot of the contract, in the unit orders take
    };
    // BTC/USDC trades XBTUSDCM, which is not the core's name for the pair (XBTUSDC).
    const Case cases[] = {
        {exchanges::KucoinLinear, CurrencyPair("BTC", "USDC"), 0.001},
        {exchanges::KucoinInverse, CurrencyPair("BTC", "USD"), 1},
    };
    bool all = true;
    for (const Case& c : cases) {
        const auto source = default_services().exchange_symbol_info(c.exchange);
        auto rules = kestrelon::testing::run(source(c.pair));
        const bool own =
            rules && rules->symbol == c.pair && rules->exchange == c.exchange && rules->min_qty == c.min_qty;
        all = all && own;
        const std::string outcome = own ? "found" : (rules ? "other rules" : rules.error().message());
        std::fprintf(stderr, "%s %s: %s\n", platform::text::display(c.exchange).c_str(),
                     platform::text::display(c.pair).c_str(), outcome.c_str());
    }
    return all ? 0 : 1;
}

TEST(ExchangeSymbolInfoDeathTest, AKucoinFuturesPairFindsTheRulesOfTheContractItsOrdersTake) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(look_up_on_the_stand_in()), ::testing::ExitedWithCode(0),
                "kucoin_linear BTC/USDC: found.*kucoin_inverse BTC/USD: found");
}

}  // namespace
}  // namespace services_exchange_symbol_info_test
}  // namespace kestrelon::services
