// The factory's answers that no exchange unit gives: markets without a client, the settings an exchange's markets
// share, and a malformed redirection.

#include <cstdio>
#include <cstdlib>

#include "ri_vevizidav/client/market_table.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/okx.h"

namespace rest_client_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

TEST(RestClientFactory, MarketsWithoutClientFailWithAClearError) {
    const std::vector<std::pair<Exchange, std::string>> cases = {
        {exchanges::BitmartSpotMargin, "This exchange has no support yet"},
    };
    for (const auto& [exchange, message] : cases) {
        auto client = run([&] {
            return create_rest_client(ExchangeCredentials::make(exchange, Environment::Mainnet), new_string_cache(1));
        });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), message);
    }
}

// Settings set through one market are every market of its exchange's, and no other exchange's.
TEST(RestClientFactory, AnExchangesMarketsShareTheirSettings) {
    FactorySettings settings;
    settings.of(exchanges::BybitSpot).rest_host = "bybit.example";
    settings.of(exchanges::BybitLinear).rest.request_timeout = std::chrono::seconds(3);
    settings.of(exchanges::BitmartSpotMargin).rest_host = "refused.example";  // a market without a client
    for (const Exchange market : {exchanges::BybitSpot, exchanges::BybitLinear, exchanges::BybitCopyTrade}) {
        const auto built = settings.built_with(market);
        EXPECT_EQ(built.rest_host, std::optional<std::string>("bybit.example")) << platform::text::debug(market);
        EXPECT_EQ(built.rest.request_timeout, std::chrono::seconds(3)) << platform::text::debug(market);
    }
    EXPECT_EQ(settings.built_with(exchanges::OkxLinear).rest_host, std::nullopt);
    EXPECT_EQ(settings.built_with(exchanges::BitmartSpot).rest_host, std::nullopt);
    EXPECT_EQ(settings.built_with(exchanges::BitmartSpotMargin).rest_host,
              std::optional<std::string>("refused.example"));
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
