// Paradigm's endpoints, signer and error hook.

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/paradigm/endpoints.h"
#include "ri_vevizidav/paradigm/error_handler.h"
#include "ri_vevizidav/paradigm/headers_builder.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/utils/base64.h"

namespace shared_module_test {
namespace {

using namespace ri_vevizidav::paradigm;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;
using zq_core::domain::Environment;

// Covers endpoint lookup per environment, the builder that signs requests into headers, and the
// hook that turns HTTP statuses into errors. The builder comes from make, which can refuse a
// secret, and then gets a fixed timestamp so its signatures are repeatable. This constant is
// Base64 text; the HMAC is keyed with the bytes it decodes to, not with the text itself.
constexpr const char* secret = "cGmtgyAhPJ5aZZXpPMbguZ7hYEAwXMB=";  // "planted-paradigm-secret"

TEST(ParadigmEndpoints, HostsClientIdsAndCacheKeysPerEnvironment) {
    EXPECT_EQ(default_client_id(ApiType::FutureSpreadDashboard), "paradigm-future_spread_dashboard");
    EXPECT_EQ(default_ws_client_id(ApiType::FutureSpreadDashboard, EndpointKind::WebsocketPrivate),
              "paradigm-future_spread_dashboard-websocket-private");
    for (const Environment environment : {Environment::Mainnet, Environment::Testnet}) {
        const auto rest = *get_url(ApiType::FutureSpreadDashboard, environment, EndpointKind::Rest);
        // Public and private streams share one address within an environment.
        EXPECT_EQ(*get_url(ApiType::FutureSpreadDashboard, environment, EndpointKind::WebsocketPublic),
                  *get_url(ApiType::FutureSpreadDashboard, environment, EndpointKind::WebsocketPrivate));
        // The key is the REST address, an underscore and the name, so environments stay apart in
        // the cache only while their REST addresses differ, which is checked after the loop.
        EXPECT_EQ(*symbol_info_cache_key(ApiType::FutureSpreadDashboard, environment, EndpointKind::Rest, "strategies"),
                  std::string(rest) + "_strategies");
    }
    EXPECT_NE(*get_url(ApiType::FutureSpreadDashboard, Environment::Mainnet, EndpointKind::Rest),
              *get_url(ApiType::FutureSpreadDashboard, Environment::Testnet, EndpointKind::Rest));
    // Demo gives an error and does not fall back to another environment's host.
    EXPECT_EQ(get_url(ApiType::FutureSpreadDashboard, Environment::Demo, EndpointKind::Rest).error().message(),
              "not implemented: Demo environment is not supported on Paradigm");
}

TEST(ParadigmSigner, SignsTheBytesSentWithTheDecodedSecret) {
    auto builder = HeaderBuilderParadigm::make("planted-key", secret, default_recv_window);
    ASSERT_TRUE(builder) << builder.error().message();
    struct Case {
        HttpMethod method;
        std::string_view path, query, body;
        const char* signature;  // computed apart, with Python's hmac
    };
    // The first two rows differ only in the query, which shows that it enters the signature. It is
    // signed in its escaped form: turning "a%2Fb" into "a/b" first would change the bytes and so
    // the result.
    const Case cases[] = {
        {HttpMethod::Get, "/v1/fs/strategies", "", "", "ccjC8zjsxi6+cp1CflT1S41FPGt8R8Bvuxr9LgVpFjc="},
        {HttpMethod::Get, "/v1/fs/strategies", "cursor=a%2Fb", "", "AWrtZnHNNNyHurh9qL6kvcDEFdqVRchiTBSeGv8VmIc="},
        {HttpMethod::Post, "/v1/fs/orders", "", R"({"amount_decimal":"2"})",
         "pbAJFvMl/1br39Iv3xVj4a6b7er44t2IXWE/Q/V10iI="},
        // A DELETE signs an empty body, whatever it carries.
        {HttpMethod::Delete, "/v1/fs/orders/O1", "", "{}", "DzQL3XIIf9WokrMEhifVLC5+dc+hO6vHNttQ7/3bgdM="},
    };
    for (const Case& c : cases) {
        RequestToSign request;
        request.method = c.method;
        request.path = c.path;
        request.query = c.query;
        request.body = c.body;
        HeaderList headers;
        // Time is passed in as text instead of being read from the clock; the expected signatures
        // hold for this value alone, and the same value must appear in the timestamp header.
        builder->build_headers_at(headers, request, "1700000000000");
        const HeaderList expected = {{"Paradigm-API-Timestamp", "1700000000000"},
                                     {"Paradigm-API-Signature", c.signature},
                                     {"Authorization", "Bearer planted-key"},
                                     {"Content-Type", "application/json"}};
        // The path and query are printed because the loop carries on after a mismatch, and they
        // tell which row failed.
        EXPECT_EQ(headers, expected) << c.path << "?" << c.query;
    }
    const std::string shown = platform::text::debug(*builder);
    // The debug text masks the API key and has no entry for the secret. A field added to the
    // builder's output must keep to this, and will change the string.
    EXPECT_EQ(shown,
              "HeaderBuilderParadigm { api_type: FutureSpreadDashboard, api_key: ***, recv_window: 15000, rkey: "
              "HMAC_SHA256, parameter_map: {} }");
}

TEST(ParadigmSigner, ASecretThatIsNotCanonicalBase64IsRefused) {
    // Each text breaks a different rule: characters outside the alphabet, missing padding,
    // non-zero leftover bits, and a space inside. In the third, "ZB==" carries 12 bits of which 8
    // are used; a lenient decoder would drop the rest and return the same bytes as for "ZA==".
    for (const char* bad : {"not base64!", "cGxhbnRlZA", "cGxhbnRlZB==", "cGxh bnRl"}) {
        auto builder = HeaderBuilderParadigm::make("k", bad, default_recv_window);
        ASSERT_FALSE(builder) << bad;
        EXPECT_EQ(builder.error().message(), "Invalid Paradigm API secret: not standard Base64");
    }
    // This is the canonical spelling of the second and third texts above, and it decodes.
    EXPECT_EQ(zq_core::utils::base64_decode("cGxhbnRlZA=="), "planted");
    EXPECT_EQ(zq_core::utils::base64_decode(""), "");
}

TEST(ParadigmErrorHook, AnUnsuccessfulStatusIsAnErrorWhateverItsBody) {
    const ExchangeErrorHandler handler(false, "paradigm", zq_core::domain::exchanges::ParadigmFutureSpreadDashboard);
    // An empty result means no error, so callers test the returned value for presence.
    EXPECT_FALSE(ErrorHook::handle(handler, {200, "{}", {}}));
    auto error = ErrorHook::handle(handler, {404, R"({"message":"Order not found"})", {}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), zq_core::domain::ExchangeErrorKind::Unknown);
    // The JSON message is not extracted: the whole body follows the status, with its quotes
    // escaped.
    EXPECT_EQ(error->message, R"(status 404, content: {\"message\":\"Order not found\"})");
}

}  // namespace
}  // namespace shared_module_test
