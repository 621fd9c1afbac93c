#pragma once

// What every Bitmart client needs before it talks to Bitmart: the market it serves, the host of each market and
// endpoint kind, and Bitmart's entry in the shared endpoint helper (default client identifiers, the key under which
// a market's symbol information is kept in the shared cache).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::bitmart {

// The Bitmart market of a client or a host.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
};

// The endpoint kinds, their texts, the client ids ("bitmart-" + the market name: bitmart-spot,
// bitmart-linear_contract) and the cache key are the shared helper's (zq_core/client/rest/endpoint_table.h);
// Bitmart's entry is at the end of this file.
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot".
std::string_view market_name(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);

// One bare REST host for every market; the WebSocket kinds the spot or the futures stream host with
// "/api?protocol=1.1" (public) or "/user?protocol=1.1" (private); no scheme. Bitmart has no test network: Testnet
// is refused with "not implemented: Testnet environment is not supported on Bitmart" (its test credentials must
// never trade on the live venue), Demo with "not implemented: Demo environment is not supported on Bitmart".
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::bitmart

template <>
struct platform::text::Debug<ri_vevizidav::bitmart::ApiType> {
    static void write(std::string& out, ri_vevizidav::bitmart::ApiType value) {
        out.append(ri_vevizidav::bitmart::api_type_name(value));
    }
};

// Client ids "bitmart-<market name>"; symbol information cached under get_url + "_" + market name + "_" + suffix
// (api-cloud.bitmart.com_spot_symbol_info): the three markets share one host, and each stores a text of its own.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::bitmart::ApiType> {
    static constexpr std::string_view exchange = "bitmart";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host, CacheKeyPart::ApiText};
    static std::string_view api_text(ri_vevizidav::bitmart::ApiType api) {
        return ri_vevizidav::bitmart::market_name(api);
    }
    static HostLookup url(ri_vevizidav::bitmart::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::bitmart::get_url(api, environment, kind);
    }
};
