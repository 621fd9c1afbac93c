#include "platform/net/http/endpoint_overrides.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>

#include "platform/net/http/http_client.h"
#include "support/https_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace platform::net::http {
namespace endpoint_overrides_test {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(EndpointOverrides, ParsesOriginPairsAndSetsMalformedEntriesAside) {
    const auto parsed = parse_endpoint_overrides(
        " https://API.bybit.com = https://127.0.0.1:18443/ ,,wss://stream.bybit.com=wss://localhost:18444,"
        "api.okx.com=https://127.0.0.1:1,https://a.com/path=https://b.com,https://c.com=,ftp://d.com=https://e.com,"
        "https://f.com=https://g.com?x");
    const std::vector<EndpointOverride> expected = {{"https://api.bybit.com", "https://127.0.0.1:18443"},
                                                    {"wss://stream.bybit.com", "wss://localhost:18444"}};
    EXPECT_EQ(parsed.overrides, expected);
    const std::vector<std::string> malformed = {"api.okx.com=https://127.0.0.1:1", "https://a.com/path=https://b.com",
                                                "https://c.com=", "ftp://d.com=https://e.com",
                                                "https://f.com=https://g.com?x"};
    EXPECT_EQ(parsed.malformed, malformed);
    EXPECT_TRUE(parse_endpoint_overrides("").overrides.empty());
    // A setting holding any of them is refused with a text naming each.
    EXPECT_EQ(malformed_overrides_text(std::span(malformed).first(2)),
              "KESTRELON_ENDPOINT_OVERRIDES holds malformed entries: `api.okx.com=https://127.0.0.1:1`, "
              "`https://a.com/path=https://b.com` (expected scheme://host[:port]=scheme://host[:port])");
}

TEST(EndpointOverrides, RewritesOnlyAnExactOrigin) {
    const std::vector<EndpointOverride> overrides = {{"https://api.bybit.com", "https://127.0.0.1:18443"}};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://api.bybit.com/v5/order/create?a=1&b=2", "https://127.0.0.1:18443/v5/order/create?a=1&b=2"},
        {"https://api.bybit.com", "https://127.0.0.1:18443"},
        {"https://api.bybit.com?x=1", "https://127.0.0.1:18443?x=1"},
        {"HTTPS://API.BYBIT.COM/x", "https://127.0.0.1:18443/x"},
        {"https://api.bybit.com.evil.com/x", "https://api.bybit.com.evil.com/x"},
        {"https://api.bybit.com:8443/x", "https://api.bybit.com:8443/x"},
        {"http://api.bybit.com/x", "http://api.bybit.com/x"},
        {"https://api-testnet.bybit.com/x", "https://api-testnet.bybit.com/x"},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(rewrite_origin(url, overrides), expected) << url;
}

TEST(EndpointOverrides, ProcessOverridesComeFromTheEnvironmentAndKeepTlsVerification) {
    const support::TestCa ca;
    support::HttpsStandIn server(ca);
    const std::string setting = "https://api.bybit.com=" + server.origin() + ",";
    ::setenv("KESTRELON_ENDPOINT_OVERRIDES", setting.c_str(), 1);
    const std::string url = apply_endpoint_overrides("https://api.bybit.com/v5/market/time?x=1").value();
    ::unsetenv("KESTRELON_ENDPOINT_OVERRIDES");
    EXPECT_EQ(url, server.origin() + "/v5/market/time?x=1");
    EXPECT_EQ(active_endpoint_overrides()->size(), 1u);  // read once: unsetting changes nothing
    EXPECT_TRUE(check_endpoint_overrides().has_value());

    HttpClient client(ClientOptions{.ca_file = ca.ca_file()});
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request{.url = url};  // named: g++ 12 destroys temporaries in co_await expressions twice
        auto response = co_await client.send(std::move(request));
        EXPECT_TRUE(response.has_value());
    });
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().target, "/v5/market/time?x=1");

    // The new origin must still present a certificate the client trusts.
    HttpClient untrusting(ClientOptions{.ca_file = support::TestCa().ca_file()});
    support::run_coroutine([&]() -> asio::awaitable<void> {
        Request request{.url = url};
        auto response = co_await untrusting.send(std::move(request));
        EXPECT_FALSE(response.has_value());
    });
}

}  // namespace
}  // namespace endpoint_overrides_test
}  // namespace platform::net::http
