#pragma once

// What every Bybit client needs before it talks to Bybit: which API it uses, the host (and stream path) of each
// API and endpoint kind, Bybit's entry in the shared endpoint helper (default client identifiers, the key of the
// cached instrument list), and the request addresses of the REST operations.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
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

// The endpoint kinds, their texts, the client ids and the cache key are the shared helper's
// (zq_core/client/rest/endpoint_table.h); Bybit's entry is at the end of this file.
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::symbol_info_cache_key;

// "linear_v5", "spot", ...: the text used in client identifiers.
std::string_view api_type_text(ApiType api_type);
// The value's name ("LinearV5"): the debug form.
std::string_view api_type_name(ApiType api_type);

// Bybit's published hosts.
inline constexpr std::string_view mainnet_rest_host = "api.bybit.com";
inline constexpr std::string_view testnet_rest_host = "api-testnet.bybit.com";
inline constexpr std::string_view mainnet_stream_host = "stream.bybit.com";
inline constexpr std::string_view testnet_stream_host = "stream-testnet.bybit.com";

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

// The request addresses are the shared address builder's (zq_core/client/rest/request_address.h): "https://" +
// host + path, then "?" and the parameters in ascending name order when there are any, percent-encoded.
using zq_core::client::rest::build_url;
using zq_core::client::rest::QueryParams;

}  // namespace ri_vevizidav::bybit

template <>
struct platform::text::Debug<ri_vevizidav::bybit::ApiType> {
    static void write(std::string& out, ri_vevizidav::bybit::ApiType value) {
        out.append(ri_vevizidav::bybit::api_type_name(value));
    }
};

// Client ids "bybit-<API text>"; instrument lists cached under default_ws_client_id + "_" + get_url + "_" + suffix
// (bybit-linear_v5-rest_api.bybit.com_symbol_info).
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::bybit::ApiType> {
    static constexpr std::string_view exchange = "bybit";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::EndpointClientId, CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::bybit::ApiType api) {
        return ri_vevizidav::bybit::api_type_text(api);
    }
    static HostLookup url(ri_vevizidav::bybit::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::bybit::get_url(api, environment, kind);
    }
};
