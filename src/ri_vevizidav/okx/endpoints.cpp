#include "ri_vevizidav/okx/endpoints.h"

#include "platform/net/http/endpoint_overrides.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::okx {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view api_type_text(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
        case ApiType::Option: return "option";
    }
    return "linear_contract";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
        case ApiType::Option: return "Option";
    }
    return "LinearContract";
}

std::string_view endpoint_kind_text(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::WebsocketPublic: return "websocket-public";
        case EndpointKind::WebsocketPrivate: return "websocket-private";
        case EndpointKind::Rest: break;
    }
    return "rest";
}

std::string default_client_id(ApiType api_type) {
    std::string out = "okx-";
    out.append(api_type_text(api_type));
    return out;
}

std::string default_ws_client_id(ApiType api_type, EndpointKind kind) {
    std::string out = default_client_id(api_type);
    out.push_back('-');
    out.append(endpoint_kind_text(kind));
    return out;
}

namespace {

// Host and path of each WebSocket endpoint as constant text, so lookups allocate nothing.
constexpr std::string_view mainnet_public = "wsaws.okx.com:8443/ws/v5/public";
constexpr std::string_view mainnet_private = "wsaws.okx.com:8443/ws/v5/private";
constexpr std::string_view demo_public = "wspap.okx.com:8443/ws/v5/public?brokerId=9999";
constexpr std::string_view demo_private = "wspap.okx.com:8443/ws/v5/private?brokerId=9999";

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType, Environment environment, EndpointKind kind) {
    if (kind == EndpointKind::Rest) {
        return environment == Environment::Mainnet ? alternative_rest_host : main_rest_host;
    }
    const bool is_private = kind == EndpointKind::WebsocketPrivate;
    switch (environment) {
        case Environment::Mainnet: return is_private ? mainnet_private : mainnet_public;
        case Environment::Demo: return is_private ? demo_private : demo_public;
        case Environment::Testnet: break;
    }
    return std::unexpected(GeneralError(std::string(testnet_refusal)));
}

std::expected<std::string, GeneralError> symbol_info_cache_key(ApiType api_type, Environment environment,
                                                               EndpointKind kind, std::string_view suffix) {
    const auto url = get_url(api_type, environment, kind);
    if (!url) return std::unexpected(url.error());
    std::string key(*url);
    key.push_back('_');
    key.append(suffix);
    return key;
}

std::expected<std::string_view, GeneralError> simulated_trading_flag(Environment environment) {
    switch (environment) {
        case Environment::Mainnet: return "0";
        case Environment::Demo: return "1";
        case Environment::Testnet: break;
    }
    return std::unexpected(GeneralError(std::string(testnet_refusal)));
}

std::expected<void, GeneralError> check_environment(Environment environment) {
    auto flag = simulated_trading_flag(environment);
    if (!flag) return std::unexpected(std::move(flag.error()));
    return {};
}

std::expected<void, GeneralError> validate_client_order_id(std::string_view id) {
    const auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    bool ok = !id.empty() && id.size() <= 32;
    for (const char c : id) ok = ok && alphanumeric(c);
    if (ok) return {};
    return std::unexpected(
        GeneralError("ClientOrderId can only exists a combination of case-sensitive alphanumerics, all numbers, or "
                     "all letters of up to 32 characters."));
}

std::expected<std::string, GeneralError> build_url(std::string_view host, std::string_view path,
                                                   const QueryParams* params, const QueryLists* lists) {
    zq_core::utils::UriQueryBuilder builder(path);
    if (params != nullptr) {
        for (const auto& [name, value] : *params) builder.add_param(name, value);
    }
    if (lists != nullptr) {
        for (const auto& [name, values] : *lists) builder.add_list_param(name, values, ',');
    }
    auto url = std::move(builder).build(host, true);
    if (!url) return std::unexpected(std::move(url.error()));
    auto redirected = platform::net::http::apply_endpoint_overrides(*url);
    if (!redirected) return std::unexpected(GeneralError(std::move(redirected.error())));
    return std::move(*redirected);
}

}  // namespace ri_vevizidav::okx
