// Gmex's endpoints, key header and error hook.

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/gmex/endpoints.h"
#include "ri_vevizidav/gmex/error_handler.h"
#include "ri_vevizidav/gmex/headers_builder.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace shared_module_test {
namespace {

using namespace ri_vevizidav::gmex;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeErrorKind;

TEST(GmexEndpoints, HostsClientIdsAndCacheKeysPerEnvironment) {
    // Default client ids are made of the exchange and the API type; a websocket id adds its kind.
    EXPECT_EQ(default_client_id(ApiType::Spot), "gmex-spot");
    EXPECT_EQ(default_ws_client_id(ApiType::Spot, EndpointKind::WebsocketPrivate), "gmex-spot-websocket-private");
    for (const Environment environment : {Environment::Mainnet, Environment::Testnet}) {
        const std::string rest(*get_url(ApiType::Spot, environment, EndpointKind::Rest));
        // Both websocket kinds share one address, the REST address with "/ws1" added, so a change
        // of host carries over to them.
        EXPECT_EQ(*get_url(ApiType::Spot, environment, EndpointKind::WebsocketPublic), rest + "/ws1");
        EXPECT_EQ(*get_url(ApiType::Spot, environment, EndpointKind::WebsocketPrivate), rest + "/ws1");
        // The address is part of the key, which keeps the symbol tables of the two environments
        // apart in a shared cache. That holds only while their addresses differ, as checked after
        // the loop.
        EXPECT_EQ(*symbol_info_cache_key(ApiType::Spot, environment, EndpointKind::Rest, "symbol_info"),
                  "gmex-spot-rest_" + rest + "_symbol_info");
    }
    EXPECT_NE(*get_url(ApiType::Spot, Environment::Mainnet, EndpointKind::Rest),
              *get_url(ApiType::Spot, Environment::Testnet, EndpointKind::Rest));
    for (const EndpointKind kind : {EndpointKind::Rest, EndpointKind::WebsocketPrivate}) {
        EXPECT_EQ(get_url(ApiType::Spot, Environment::Demo, kind).error().message(),
                  "not implemented: Demo environment is not supported on Gmex");
    }
}

TEST(GmexHeaders, EveryRequestCarriesTheKeyAndTheDebugFormHidesIt) {
    const HeadersBuilderGmex builder("planted-key");
    // The headers do not depend on the method: a GET gets the content type too, and the key is
    // sent as it is, with no signature over the request. Their order counts in the comparison.
    for (const auto method : {zq_core::client::rest::HttpMethod::Get, zq_core::client::rest::HttpMethod::Post}) {
        zq_core::client::rest::HeaderList headers;
        zq_core::client::rest::RequestToSign request;
        request.method = method;
        builder.build_headers(headers, request);
        const zq_core::client::rest::HeaderList expected = {{"Content-Type", "application/json"},
                                                            {"api-key", "planted-key"}};
        EXPECT_EQ(headers, expected);
    }
    EXPECT_EQ(platform::text::debug(builder), "HeadersBuilderGmex { api_type: Spot, api_key: ***, parameter_map: {} }");
}

TEST(GmexErrorHook, AnUnsuccessfulStatusOrACodeOtherThanZeroIsAnError) {
    const ExchangeErrorHandler handler(false, "gmex-spot", zq_core::domain::exchanges::GmexSpot);
    zq_core::client::rest::RestResponse ok{200, R"({"code":0,"message":"success","data":null})", {}};
    EXPECT_FALSE(ErrorHook::handle(handler, ok));
    // Status 200 alone is not success: the code 1 in the body makes it an error, with the body's
    // message and code.
    zq_core::client::rest::RestResponse refused_ok{200, R"({"code":1,"message":"refused","data":null})", {}};
    EXPECT_EQ(ErrorHook::handle(handler, refused_ok),
              zq_core::domain::ExchangeError::make(ExchangeErrorKind::Unknown, "refused", 1));
    // A body that is not JSON becomes the error text, cut to keep messages short: of 2000 bytes
    // the first 256 are shown and the other 1744 only counted.
    zq_core::client::rest::RestResponse refused{400, std::string(2000, 'x'), {}};
    auto error = ErrorHook::handle(handler, refused);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ExchangeErrorKind::Unknown);
    EXPECT_EQ(error->message, "status 400, content: " + std::string(256, 'x') + " ... (1744 more bytes)");
}

}  // namespace
}  // namespace shared_module_test
