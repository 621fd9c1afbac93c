#pragma once

// What every MEXC client needs before it talks to MEXC: the market it serves, the host of each market and
// environment, and MEXC's entry in the shared endpoint helper (default client identifiers, the key under which a
// market's exchange information is kept in the shared cache).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::mexc {

// The MEXC market of a client or a host.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
};

// The endpoint kinds, their texts, the client ids ("mexc-" + the market name: mexc-spot, mexc-linear_contract) and
// the cache key are the shared helper's (zq_core/client/rest/endpoint_table.h); MEXC's entry is at the end of this
// file.
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot".
std::string_view market_name(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);

// A bare host for Rest, host + "/ws" for the WebSocket kinds, no scheme; the linear and inverse futures share every
// entry. MEXC has no test network: Testnet is refused with "not implemented: Testnet environment is not supported
// on MEXC" (its test credentials must never trade on the live venue), Demo with "not implemented: Demo environment
// is not supported on MEXC".
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::mexc

template <>
struct platform::text::Debug<ri_vevizidav::mexc::ApiType> {
    static void write(std::string& out, ri_vevizidav::mexc::ApiType value) {
        out.append(ri_vevizidav::mexc::api_type_name(value));
    }
};

// Client ids "mexc-<market name>"; exchange information cached under get_url + "_" + suffix
// (api.mexc.com_symbol_info): the linear and inverse futures share one entry, as they share one host.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::mexc::ApiType> {
    static constexpr std::string_view exchange = "mexc";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::mexc::ApiType api) { return ri_vevizidav::mexc::market_name(api); }
    static HostLookup url(ri_vevizidav::mexc::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::mexc::get_url(api, environment, kind);
    }
};
