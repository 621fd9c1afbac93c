/*
 * Checks where Zoomex requests go, how their queries are signed and which headers accompany them.
 * get_url picks a host, and the signing functions turn host, path and parameters into a full URL,
 * with the signature as the last query field. The headers builder adds at most a content type.
 * signed_url_at is given the time as an argument, which keeps its signatures repeatable, and it
 * writes into the parameter map it receives.
 */
#include "ri_vevizidav/zoomex/signing.h"

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/endpoints.h"
#include "ri_vevizidav/zoomex/headers_builder.h"

namespace signing_test {
namespace {

using namespace ri_vevizidav::zoomex;
using zq_core::domain::Environment;

TEST(ZoomexEndpoints, HostsPerEnvironmentAndMarketAndDemoRefused) {
    struct Row {
        ApiType api;
        Environment environment;
        EndpointKind kind;
        std::string_view host;
    };
    // REST hosts depend on the environment alone, while stream hosts depend on the market too and
    // already include their path. Linear has separate public and private streams; inverse uses one
    // address for both. No host carries a scheme.
    const Row rows[] = {
        {ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "openapi.zoomex.com"},
        {ApiType::InverseContract, Environment::Mainnet, EndpointKind::Rest, "openapi.zoomex.com"},
        {ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest, "openapi-testnet.zoomex.com"},
        {ApiType::LinearContract, Environment::Mainnet, EndpointKind::WebsocketPublic, "stream.zoomex.com/usdt_public"},
        {ApiType::LinearContract, Environment::Testnet, EndpointKind::WebsocketPrivate,
         "stream-testnet.zoomex.com/usdt_private"},
        {ApiType::InverseContract, Environment::Testnet, EndpointKind::WebsocketPublic,
         "stream-testnet.zoomex.com/inverse"},
        {ApiType::InverseContract, Environment::Testnet, EndpointKind::WebsocketPrivate,
         "stream-testnet.zoomex.com/inverse"},
    };
    for (const Row& row : rows) {
        const auto host = get_url(row.api, row.environment, row.kind);
        ASSERT_TRUE(host);
        EXPECT_EQ(*host, row.host);
    }
    // Demo has to end in an error for both markets. Falling back to another host would send demo
    // orders to an environment the caller did not choose.
    for (const auto api : {ApiType::LinearContract, ApiType::InverseContract}) {
        for (const auto kind : {EndpointKind::Rest, EndpointKind::WebsocketPrivate}) {
            const auto demo = get_url(api, Environment::Demo, kind);
            ASSERT_FALSE(demo);
            EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on Zoomex");
        }
    }
    EXPECT_EQ(default_client_id(ApiType::LinearContract), "zoomex-linear_contract");
    EXPECT_EQ(default_client_id(ApiType::InverseContract), "zoomex-inverse_contract");
    // The host is part of the key, which keeps the testnet list from being taken for the mainnet
    // one.
    EXPECT_EQ(*symbol_info_cache_key(ApiType::LinearContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"),
              "openapi-testnet.zoomex.com_symbol_info");
}

// Vectors derived with Python's hmac over the query texts, secret "secret", at 1672211928338.
TEST(ZoomexSigning, QueriesSignedInNameOrderWithSignLast) {
    const QuerySigner signer{"key", 1500, zq_core::utils::HmacSha256Key("secret")};
    struct Row {
        const char* name;
        QueryParams params;
        std::string query;
    };
    // The key, window and timestamp are sorted in among the caller's parameters, so "a" lands
    // before api_key and symbol before timestamp. Values are encoded before signing, because the
    // signature must cover the text exactly as sent; a raw "&" would also split one value into two
    // parameters.
    const Row rows[] = {
        {"empty map",
         {},
         "api_key=key&recv_window=1500&timestamp=1672211928338"
         "&sign=a0d52dd0c1c22caa887c8ae9fbb8232d81c78da372b95b7a1cafdc80d0a79bc0"},
        {"a parameter before api_key",
         {{"a", "1"}},
         "a=1&api_key=key&recv_window=1500&timestamp=1672211928338"
         "&sign=4f5fc9b9e749e86c1cf3f975309c2c979a2cb60bfd6e6b930a7f69d56bc3c901"},
        {"the caller's timestamp and window replaced",
         {{"timestamp", "1"}, {"recv_window", "9"}, {"symbol", "BTCUSDT"}},
         "api_key=key&recv_window=1500&symbol=BTCUSDT&timestamp=1672211928338"
         "&sign=eba9df0214e913a1e95fa057d2dc472b2adbc00ff727be0d2b448bab152f22f3"},
        {"caller text encoded before signing",
         {{"note", "a&b=c"}},
         "api_key=key&note=a%26b%3Dc&recv_window=1500&timestamp=1672211928338"
         "&sign=05ff3241b20fff48e53aeda4066492fd0d45edded2450ec9822db7e3ec27a18a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Signing changes the map and the rows are const, so each row works on its own copy.
        QueryParams params = row.params;
        const auto url = signed_url_at("openapi.zoomex.com", "/private/v1/order/list/usdt", params, signer,
                                       Signing::Signed, 1672211928338);
        ASSERT_TRUE(url);
        EXPECT_EQ(*url, "https://openapi.zoomex.com/private/v1/order/list/usdt?" + row.query);
        // The replaced timestamp stays in the caller's map, but the signature must not: signing
        // the same map again would otherwise include the old signature in the new text.
        EXPECT_EQ(params.at("timestamp"), "1672211928338");
        EXPECT_FALSE(params.contains("sign"));
    }
    QueryParams none;
    // A public request gets no key, timestamp or signature, and with no parameters not even a "?".
    // The map stays untouched.
    EXPECT_EQ(*signed_url("openapi.zoomex.com", "/public/v1/symbols", none, signer, Signing::Public),
              "https://openapi.zoomex.com/public/v1/symbols");
    EXPECT_TRUE(none.empty());
}

// The signature travels in the query: no "X-BAPI-*" header, empty or not, goes out.
TEST(ZoomexHeaders, EachMarketItsFixedSetNoSignatureHeaderAndNoSecretShown) {
    using zq_core::client::rest::HeaderField;
    const zq_core::client::rest::RequestToSign request{};
    zq_core::client::rest::HeaderList linear;
    HeadersBuilderZoomex(ApiType::LinearContract, "key", 1500).build_headers(linear, request);
    EXPECT_TRUE(linear.empty());
    zq_core::client::rest::RequestToSign placement{};
    placement.method = zq_core::client::rest::HttpMethod::Post;
    placement.body = R"({"symbol":"BTCUSDT"})";
    // The list is still empty from the call before, so the equality shows exactly what a POST with
    // a JSON body adds.
    HeadersBuilderZoomex(ApiType::LinearContract, "key", 1500).build_headers(linear, placement);
    EXPECT_EQ(linear, (zq_core::client::rest::HeaderList{{"Content-Type", "application/json"}}));
    zq_core::client::rest::HeaderList inverse;
    // The inverse market gets its form content type even for this default request without a body,
    // where the linear one adds nothing.
    HeadersBuilderZoomex(ApiType::InverseContract, "key", 1500).build_headers(inverse, request);
    EXPECT_EQ(inverse, (zq_core::client::rest::HeaderList{{"Content-Type", "application/x-www-form-urlencoded"}}));
    // The builder is constructed without the secret, so its debug text can show all it was given.
    EXPECT_EQ(platform::text::debug(HeadersBuilderZoomex(ApiType::InverseContract, "key", 1500)),
              "HeadersBuilderZoomex { api_type: InverseContract, api_key: \"key\", recv_window: 1500 }");
}

}  // namespace
}  // namespace signing_test
