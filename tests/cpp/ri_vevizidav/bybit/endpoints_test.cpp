// The Bybit endpoint table, client identifiers, cache keys and request addresses.

#include <gtest/gtest.h>

#include <string>

#include "ri_vevizidav/bybit/endpoints.h"

namespace ri_vevizidav::bybit {
namespace endpoints_test {
namespace {

using zq_core::domain::Environment;

TEST(BybitEndpoints, ClientIdentifiers) {
    // These names become part of cache keys, so renaming one makes the client miss entries stored
    // under the old name.
    const std::pair<ApiType, const char*> cases[] = {
        {ApiType::AccountAsset, "bybit-account_asset"},
        {ApiType::InverseContract, "bybit-inverse_contract"},
        {ApiType::LinearContract, "bybit-linear_contract"},
        {ApiType::Spot, "bybit-spot"},
        {ApiType::V3, "bybit-v3"},
        {ApiType::LinearCopyTrade, "bybit-linear_copy_trade"},
        {ApiType::V5, "bybit-v5"},
        {ApiType::SpotV5, "bybit-spot_v5"},
        {ApiType::LinearV5, "bybit-linear_v5"},
        {ApiType::InverseV5, "bybit-inverse_v5"},
        {ApiType::OptionV5, "bybit-option_v5"},
    };
    for (const auto& [api, id] : cases) EXPECT_EQ(default_client_id(api), id);
    EXPECT_EQ(default_ws_client_id(ApiType::OptionV5, EndpointKind::WebsocketPrivate),
              "bybit-option_v5-websocket-private");
    // The kind is simply appended, and Rest is accepted as well; the cache key test below expects
    // the same "bybit-linear_v5-rest" prefix.
    EXPECT_EQ(default_ws_client_id(ApiType::LinearV5, EndpointKind::Rest), "bybit-linear_v5-rest");
}

TEST(BybitEndpoints, Table) {
    EXPECT_EQ(get_url(ApiType::LinearV5, Environment::Mainnet, EndpointKind::Rest), "api.bybit.com");
    EXPECT_EQ(get_url(ApiType::V3, Environment::Testnet, EndpointKind::Rest), "api-testnet.bybit.com");
    EXPECT_EQ(get_url(ApiType::LinearV5, Environment::Mainnet, EndpointKind::WebsocketPrivate),
              "stream.bybit.com/v5/private");
    EXPECT_EQ(get_url(ApiType::OptionV5, Environment::Testnet, EndpointKind::WebsocketPublic),
              "stream-testnet.bybit.com/v5/public/option");
    EXPECT_EQ(get_url(ApiType::LinearCopyTrade, Environment::Mainnet, EndpointKind::WebsocketPrivate),
              "stream.bybit.com/realtime_private");
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Testnet, EndpointKind::WebsocketPublic),
              "stream-testnet.bybit.com/spot/quote/ws/v1");

    // A pair that is not served gives an error, not an empty address. LinearCopyTrade has a
    // private stream, as checked above, but no REST entry.
    const auto refused = get_url(ApiType::LinearCopyTrade, Environment::Mainnet, EndpointKind::Rest);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "not yet implemented");
    EXPECT_FALSE(get_url(ApiType::AccountAsset, Environment::Mainnet, EndpointKind::WebsocketPrivate));
    EXPECT_FALSE(get_url(ApiType::V5, Environment::Mainnet, EndpointKind::WebsocketPublic));

    EXPECT_EQ(private_stream_address(ApiType::InverseV5, Environment::Testnet),
              "wss://stream-testnet.bybit.com/v5/private");
    // The refusal from the table comes through unchanged, with no address built around it.
    EXPECT_EQ(private_stream_address(ApiType::SpotV5, Environment::Demo).error().message(),
              "not implemented: Demo environment is not supported on Bybit");

    // Demo is refused for every pair, served or not.
    for (const ApiType api : {ApiType::LinearV5, ApiType::AccountAsset}) {
        const auto demo = get_url(api, Environment::Demo, EndpointKind::Rest);
        ASSERT_FALSE(demo);
        EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on Bybit");
    }

    // The environments differ in the host only.
    for (int api = 0; api <= 10; ++api) {
        // The integers 0 to 10 match the eleven types listed in ClientIdentifiers; a type added
        // after them is not covered until the bound is raised.
        for (const EndpointKind kind :
             {EndpointKind::Rest, EndpointKind::WebsocketPublic, EndpointKind::WebsocketPrivate}) {
            const auto main = get_url(static_cast<ApiType>(api), Environment::Mainnet, kind);
            const auto test = get_url(static_cast<ApiType>(api), Environment::Testnet, kind);
            // Checked before the skip below, so a pair served in one environment but not in the
            // other fails here and is not passed over.
            ASSERT_EQ(main.has_value(), test.has_value());
            if (!main) continue;
            std::string expected(*main);
            const bool rest = kind == EndpointKind::Rest;
            // The numbers are the lengths of the mainnet hosts: "api.bybit.com" has 13 characters
            // and "stream.bybit.com" has 16. So "stream.bybit.com/v5/private" becomes
            // "stream-testnet.bybit.com/v5/private", with the path kept.
            expected.replace(0, rest ? 13 : 16, rest ? "api-testnet.bybit.com" : "stream-testnet.bybit.com");
            EXPECT_EQ(*test, expected);
        }
    }
}

TEST(BybitEndpoints, CacheKey) {
    // The host is part of the key, so mainnet and testnet symbol data can share one cache without
    // overwriting each other.
    EXPECT_EQ(symbol_info_cache_key(ApiType::LinearV5, Environment::Mainnet, EndpointKind::Rest, "symbol_info"),
              "bybit-linear_v5-rest_api.bybit.com_symbol_info");
    EXPECT_EQ(symbol_info_cache_key(ApiType::LinearV5, Environment::Testnet, EndpointKind::Rest, "symbol_info"),
              "bybit-linear_v5-rest_api-testnet.bybit.com_symbol_info");
    // Demo has no host in the table, so no key can be formed and the error is returned.
    EXPECT_FALSE(symbol_info_cache_key(ApiType::LinearV5, Environment::Demo, EndpointKind::Rest, "symbol_info"));
}

TEST(BybitEndpoints, RequestAddress) {
    EXPECT_EQ(build_url("api.bybit.com", "/v5/order/realtime"), "https://api.bybit.com/v5/order/realtime");
    // An empty parameter set gives the same address as none at all, without a trailing question
    // mark.
    EXPECT_EQ(build_url("api.bybit.com", "/v5/order/realtime", QueryParams{}),
              "https://api.bybit.com/v5/order/realtime");

    QueryParams params;
    // The symbol is added first but category comes first in the address: parameters go out sorted
    // by key, whatever the order of insertion.
    params["symbol"] = "BTCUSDT";
    params["category"] = "linear";
    EXPECT_EQ(build_url("api.bybit.com", "/v5/order/realtime", params),
              "https://api.bybit.com/v5/order/realtime?category=linear&symbol=BTCUSDT");

    // A caller's text cannot add parameters: it is percent-encoded, and the encoded query is what is signed.
    params["symbol"] = "BTC&category=spot";
    // The & and = inside the value become %26 and %3D, so the whole text remains the value of
    // symbol and category stays linear.
    EXPECT_EQ(build_url("api.bybit.com", "/v5/order/realtime", params),
              "https://api.bybit.com/v5/order/realtime?category=linear&symbol=BTC%26category%3Dspot");
    // A space in the host argument is refused with an error; only query values are shown to be
    // encoded.
    EXPECT_FALSE(build_url("api.bybit.com/evil path", "/v5/order/realtime"));
}

}  // namespace
}  // namespace endpoints_test
}  // namespace ri_vevizidav::bybit
