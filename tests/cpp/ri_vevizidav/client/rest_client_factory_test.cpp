// The factory's answers that no exchange unit gives: markets without a client, and a malformed redirection.

#include <cstdio>
#include <cstdlib>

#include "market_table.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace rest_client_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

TEST(RestClientFactory, MarketsWithoutClientFailWithAClearError) {
    shared();
    const std::vector<std::pair<Exchange, std::string>> cases = {
        {exchanges::BitmartSpotMargin, "This exchange is has no support yet"},
    };
    for (const auto& [exchange, message] : cases) {
        auto client = run([&] {
            return create_rest_client(ExchangeCredentials::make(exchange, Environment::Mainnet), new_string_cache(1));
        });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), message);
    }
}

// The child process reads a setting whose second entry is malformed: the client is not built, and the error
// names the entry. (The well-formed entry points at a closed loopback port, so nothing could leave the host.)
TEST(RestClientFactoryDeathTest, AMalformedEndpointOverrideStopsTheClientFromBeingBuilt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("KESTRELON_ENDPOINT_OVERRIDES", "https://api.bybit.com=https://127.0.0.1:9,api.bybit.com=x", 1);
            auto client = run([&] {
                return create_rest_client(
                    ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "k", "s"),
                    new_string_cache(10));
            });
            std::fprintf(stderr, "%s\n", client ? "built" : client.error().message().c_str());
            std::_Exit(client ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "KESTRELON_ENDPOINT_OVERRIDES holds a malformed entry: `api.bybit.com=x` \\(expected "
        "scheme://host\\[:port\\]=scheme://host\\[:port\\]\\)");
}

}  // namespace
}  // namespace rest_client_factory_test
