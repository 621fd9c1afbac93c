#pragma once

// What both Zoomex clients share about where and as whom they talk to Zoomex: the market kinds, the host of each
// environment and endpoint kind, and Zoomex's entry in the shared endpoint helper (default client ids, the key of
// the linear instrument list in the shared cache). Zoomex serves Mainnet and Testnet; Demo is refused.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::zoomex {

// The Zoomex market a client serves.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
};

using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract".
std::string_view api_type_text(ApiType api_type);
// "InverseContract", "LinearContract": the debug form.
std::string_view api_type_name(ApiType api_type);

inline constexpr std::string_view rest_host = "openapi.zoomex.com";
inline constexpr std::string_view testnet_rest_host = "openapi-testnet.zoomex.com";
inline constexpr std::string_view demo_refusal = "not implemented: Demo environment is not supported on Zoomex";

// The REST host of the environment, whatever the market; the stream host and "/usdt_public", "/usdt_private"
// (linear) or "/inverse" (inverse, public and private alike). Demo is refused with demo_refusal.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::zoomex

template <>
struct platform::text::Debug<ri_vevizidav::zoomex::ApiType> {
    static void write(std::string& out, ri_vevizidav::zoomex::ApiType value) {
        out.append(ri_vevizidav::zoomex::api_type_name(value));
    }
};

// Client ids "zoomex-<API text>" (zoomex-linear_contract); the linear instrument list is cached under the REST
// host + "_" + suffix (openapi.zoomex.com_symbol_info).
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::zoomex::ApiType> {
    static constexpr std::string_view exchange = "zoomex";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::zoomex::ApiType api) {
        return ri_vevizidav::zoomex::api_type_text(api);
    }
    static HostLookup url(ri_vevizidav::zoomex::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::zoomex::get_url(api, environment, kind);
    }
};
