#pragma once

// What every Bybit client needs before it talks to Bybit: which API and which kind of endpoint it uses, the
// host (and stream path) of each, the default client identifiers, the key of the cached instrument list, and
// the request addresses of the REST operations.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::bybit {

enum class ApiType : std::uint8_t {
    AccountAsset = 0,
    InverseContract = 1,
    LinearContract = 2,
    Spot = 3,
    V3 = 4,
    LinearCopyTrade = 5,
    V5 = 6,
    SpotV5 = 7,
    LinearV5 = 8,
    InverseV5 = 9,
    OptionV5 = 10,
};

enum class EndpointKind : std::uint8_t {
    Rest = 0,
    WebsocketPublic = 1,
    WebsocketPrivate = 2,
};

// "linear_v5", "spot", ...: the text used in client identifiers.
std::string_view api_type_text(ApiType api_type);
// The value's name ("LinearV5"): the debug form.
std::string_view api_type_name(ApiType api_type);
// "rest", "websocket-public", "websocket-private".
std::string_view endpoint_kind_text(EndpointKind kind);

// Bybit's published hosts.
inline constexpr std::string_view mainnet_rest_host = "api.bybit.com";
inline constexpr std::string_view testnet_rest_host = "api-testnet.bybit.com";
inline constexpr std::string_view mainnet_stream_host = "stream.bybit.com";
inline constexpr std::string_view testnet_stream_host = "stream-testnet.bybit.com";

// "bybit-" + the API type's text (bybit-linear_v5).
std::string default_client_id(ApiType api_type);
// default_client_id + "-" + the endpoint kind's text (bybit-spot_v5-websocket-private).
std::string default_ws_client_id(ApiType api_type, EndpointKind kind);

// The endpoint table: a bare host for Rest, host + path for the WebSocket kinds, no scheme. Demo is refused
// with "not implemented: Demo environment is not supported on Bybit" (whatever the pair), a pair the table
// does not serve with "not yet implemented".
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

// "wss://" + get_url of the private-stream kind: the private-stream address of a v5 market, before any endpoint
// override. Refuses what get_url refuses.
std::expected<std::string, zq_core::domain::GeneralError> private_stream_address(
    ApiType api_type, zq_core::domain::Environment environment);

// default_ws_client_id + "_" + get_url + "_" + suffix: where a client keeps its instrument list in the
// shared cache. Refuses what get_url refuses.
std::expected<std::string, zq_core::domain::GeneralError> symbol_info_cache_key(
    ApiType api_type, zq_core::domain::Environment environment, EndpointKind kind, std::string_view suffix);

using QueryParams = std::map<std::string, std::string>;

// "https://" + host + path, then "?" and the parameters in ascending name order when there are any. Names and
// values are percent-encoded by the core query builder, so the query signed is the query sent. The address
// passes through the process's endpoint overrides. Fails for a host or path that do not form an address.
std::expected<std::string, zq_core::domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                                    const QueryParams* params = nullptr);
inline std::expected<std::string, zq_core::domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                                           const QueryParams& params) {
    return build_url(host, path, &params);
}

}  // namespace ri_vevizidav::bybit

template <>
struct platform::text::Debug<ri_vevizidav::bybit::ApiType> {
    static void write(std::string& out, ri_vevizidav::bybit::ApiType value) {
        out.append(ri_vevizidav::bybit::api_type_name(value));
    }
};

template <>
struct platform::text::Debug<ri_vevizidav::bybit::EndpointKind> {
    static void write(std::string& out, ri_vevizidav::bybit::EndpointKind value) {
        switch (value) {
            case ri_vevizidav::bybit::EndpointKind::WebsocketPublic: out.append("WebsocketPublic"); return;
            case ri_vevizidav::bybit::EndpointKind::WebsocketPrivate: out.append("WebsocketPrivate"); return;
            case ri_vevizidav::bybit::EndpointKind::Rest: break;
        }
        out.append("Rest");
    }
};
