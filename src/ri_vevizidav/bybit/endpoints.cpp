#include "ri_vevizidav/bybit/endpoints.h"

namespace ri_vevizidav::bybit {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view api_type_text(ApiType api_type) {
    switch (api_type) {
        case ApiType::AccountAsset: return "account_asset";
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
        case ApiType::V3: return "v3";
        case ApiType::LinearCopyTrade: return "linear_copy_trade";
        case ApiType::V5: return "v5";
        case ApiType::SpotV5: return "spot_v5";
        case ApiType::LinearV5: return "linear_v5";
        case ApiType::InverseV5: return "inverse_v5";
        case ApiType::OptionV5: return "option_v5";
    }
    // Reached only by a value outside the enumerators, which then reads as V5.
    return "v5";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::AccountAsset: return "AccountAsset";
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
        case ApiType::V3: return "V3";
        case ApiType::LinearCopyTrade: return "LinearCopyTrade";
        case ApiType::V5: return "V5";
        case ApiType::SpotV5: return "SpotV5";
        case ApiType::LinearV5: return "LinearV5";
        case ApiType::InverseV5: return "InverseV5";
        case ApiType::OptionV5: return "OptionV5";
    }
    return "V5";
}

namespace {

// One row of the endpoint table; an empty cell is not served.
struct Row {
    bool rest;
    std::string_view public_path;
    std::string_view private_path;
};

constexpr Row row_of(ApiType api_type) {
    switch (api_type) {
        case ApiType::LinearContract: return {true, "/realtime_public", "/realtime_private"};
        case ApiType::Spot: return {true, "/spot/quote/ws/v1", "/spot/ws"};
        case ApiType::V3: return {true, {}, {}};
        case ApiType::LinearCopyTrade: return {false, {}, "/realtime_private"};
        case ApiType::V5: return {true, {}, {}};
        case ApiType::SpotV5: return {true, "/v5/public/spot", "/v5/private"};
        case ApiType::LinearV5: return {true, "/v5/public/linear", "/v5/private"};
        case ApiType::InverseV5: return {true, "/v5/public/inverse", "/v5/private"};
        case ApiType::OptionV5: return {true, "/v5/public/option", "/v5/private"};
        case ApiType::AccountAsset:
        case ApiType::InverseContract: break;
    }
    return {false, {}, {}};
}

// Every served WebSocket entry as constant text, so lookups allocate nothing.
template <std::size_t N>
struct Joined {
    char text[N]{};
    std::size_t size = 0;
    constexpr Joined() = default;
    // Nothing checks the length against N here. During constant evaluation a write past the array
    // does not compile, so a path too long for the buffer stops the build.
    constexpr Joined(std::string_view a, std::string_view b) {
        for (char c : a) text[size++] = c;
        for (char c : b) text[size++] = c;
    }
    constexpr std::string_view view() const { return {text, size}; }
};

// The longest entry is the testnet host with "/v5/public/inverse": 24 + 18 = 42 characters.
constexpr std::size_t joined_capacity = 64;

struct StreamUrls {
    // The middle index is the numeric value of ApiType, 0 to 10. A new enumerator needs this bound
    // and the loop in make_stream_urls raised together, or get_url would index past the array.
    Joined<joined_capacity> entries[2][11][2];  // [testnet][api type][private]
};

// An empty path still yields an entry, the bare host, so an entry alone does not tell whether the
// pair is served.
constexpr StreamUrls make_stream_urls() {
    StreamUrls urls{};
    for (int testnet = 0; testnet < 2; ++testnet) {
        const std::string_view host = testnet != 0 ? testnet_stream_host : mainnet_stream_host;
        for (int api = 0; api < 11; ++api) {
            const Row row = row_of(static_cast<ApiType>(api));
            urls.entries[testnet][api][0] = Joined<joined_capacity>(host, row.public_path);
            urls.entries[testnet][api][1] = Joined<joined_capacity>(host, row.private_path);
        }
    }
    return urls;
}

// Static storage keeps the views that get_url hands out valid for the whole run.
constexpr StreamUrls stream_urls = make_stream_urls();

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    // Tested before the table, so the environment's error wins even for a pair that is not served.
    // Past this point, anything but Testnet means Mainnet.
    if (environment != Environment::Mainnet && environment != Environment::Testnet) {
        return std::unexpected(GeneralError("not implemented: Demo environment is not supported on Bybit"));
    }
    const bool testnet = environment == Environment::Testnet;
    const Row row = row_of(api_type);
    switch (kind) {
        case EndpointKind::Rest:
            if (!row.rest) break;
            return testnet ? testnet_rest_host : mainnet_rest_host;
        case EndpointKind::WebsocketPublic:
        case EndpointKind::WebsocketPrivate: {
            const bool is_private = kind == EndpointKind::WebsocketPrivate;
            // The row has to be asked first: for V3 the joined entry would be just the host, which
            // would pass for a real address.
            if ((is_private ? row.private_path : row.public_path).empty()) break;
            return stream_urls.entries[testnet ? 1 : 0][static_cast<int>(api_type)][is_private ? 1 : 0].view();
        }
    }
    return std::unexpected(GeneralError("not yet implemented"));
}

std::expected<std::string, GeneralError> private_stream_address(ApiType api_type, Environment environment) {
    const auto url = get_url(api_type, environment, EndpointKind::WebsocketPrivate);
    if (!url) return std::unexpected(url.error());
    std::string address = "wss://";
    address.append(*url);
    return address;
}

}  // namespace ri_vevizidav::bybit
