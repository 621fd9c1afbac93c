// The factory's Newex market against its stand-in: the unified operations through create_rest_client, those Newex
// does not offer failing at once.

#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/newex_stand_ins.h"
#include "zq_core/domain/exchanges/newex.h"

namespace newex_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account() {
    return ExchangeCredentials::make(exchanges::NewexLinear, Environment::Mainnet, "newex-key", "newex-secret");
}

TEST(NewexFactory, EveryUnifiedOperationReachesTheStandIn) {
    auto& newex = newex_stand_ins().newex;
    factory_test::walk_markets({
        {account(),
         new_string_cache(100),
         "newex-linear",
         {},
         [&](const UnifiedRestClient& c) {
             auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
             ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
             // Counted just before the unsupported call and compared after it: an equal count
             // shows that get_open_positions fails without a request. The open orders were asked
             // for already, so the count itself need not be zero.
             const std::size_t sent = newex.requests().size();
             EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                       "An error occurred while calling the exchange's rest API: NewexLinear has yet to implement "
                       "get_open_positions");
             EXPECT_EQ(newex.requests().size(), sent);
         }},
    });
    EXPECT_EQ(newex.refused_requests(), 0u);
}

}  // namespace
}  // namespace newex_factory_test
