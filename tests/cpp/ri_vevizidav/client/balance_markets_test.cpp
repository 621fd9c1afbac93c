// Every market's balances name that market, whichever account they are read from (Gate.io's USDT-settled futures,
// spot and spot margin all read the one cross-margin account, each as its own): a row per market of the registry with
// a REST client, its balance asked through the factory's client, with the account its exchange's stand-in set names,
// against the exchange's stand-in. Only Paradigm's and GMEX's clients offer no balance: a market whose balance does not
// read and that is not named so fails by its name (market_rows.h).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/every_market_stand_ins.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/market_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace balance_markets_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

TEST(BalanceMarkets, EveryMarketsBalancesNameThatMarket) {
    ASSERT_TRUE(factory_test::serve_every_market());
    // The markets whose clients offer no balance, and why.
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::ParadigmFutureSpreadDashboard, exchanges::GmexSpot}, "the client offers no balance"},
    };
    std::vector<Exchange> read;
    std::string refused;  // what each market whose balance did not read was told
    for (const Exchange market : all_exchanges()) {
        if (!has_rest_client(market)) continue;
        SCOPED_TRACE(platform::text::debug(market));
        auto client =
            run([&] { return create_rest_client(factory_stand_ins::account(market), new_string_cache(100)); });
        ASSERT_TRUE(client) << client.error().message();
        auto balances = run([&] {
            return (*client)->get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}});
        });
        if (!balances) {
            refused += "\n" + platform::text::debug(market) + ": " + balances.error().to_string();
            continue;
        }
        read.push_back(market);
        EXPECT_FALSE(balances->empty());
        for (const UnifiedBalance& balance : *balances) {
            EXPECT_EQ(balance.exchange, market) << balance.coin;
        }
    }
    SCOPED_TRACE("the balances refused:" + refused);
    factory_test::expect_a_row_for_every_market(factory_test::rest_client_road("BalanceMarkets"), read, without);
}

}  // namespace
}  // namespace balance_markets_test
