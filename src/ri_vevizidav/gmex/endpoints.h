#pragma once

// Where the Gmex spot client talks to Gmex: its one market, the host of each environment and endpoint kind, and
// Gmex's entry in the shared endpoint helper (client ids "gmex-spot", the market list kept in the shared cache
// under "gmex-spot-rest_<host>_symbol_info"). Gmex has no demo hosts: Demo is refused.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::gmex {

// The one Gmex market a client serves.
enum class ApiType : std::uint8_t {
    Spot = 0,
};

using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "spot"; the debug form is "Spot".
std::string_view api_type_text(ApiType api_type);

inline constexpr std::string_view mainnet_rest_host = "api.gmex.io";
inline constexpr std::string_view testnet_rest_host = "api-testnet.gmex.io";

inline constexpr std::string_view demo_refusal = "not implemented: Demo environment is not supported on Gmex";

// The REST host of the environment, or for either WebSocket kind the same host followed by "/ws1"; Demo is refused.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::gmex

template <>
struct platform::text::Debug<ri_vevizidav::gmex::ApiType> {
    static void write(std::string& out, ri_vevizidav::gmex::ApiType) { out.append("Spot"); }
};

// Client ids "gmex-spot"; the market list cached under "gmex-spot-rest_" + host + "_" + suffix.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::gmex::ApiType> {
    static constexpr std::string_view exchange = "gmex";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::EndpointClientId, CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::gmex::ApiType api) { return ri_vevizidav::gmex::api_type_text(api); }
    static HostLookup url(ri_vevizidav::gmex::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::gmex::get_url(api, environment, kind);
    }
};
