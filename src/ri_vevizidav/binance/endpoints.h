#pragma once

// What every Binance client needs before it talks to Binance: the market it serves, the host of each market,
// environment and endpoint kind, and Binance's entry in the shared endpoint helper (default client identifiers, the
// key under which a market's exchange information is kept in the shared cache).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance {

// The Binance market of a client; spot margin uses Spot.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
    Option = 3,
};

// The endpoint kinds, their texts, the client ids ("binance-" + the market name, binance-linear_contract; with
// "-" + the endpoint kind's text for the streams, binance-option-websocket-private) and the cache key are the
// shared helper's (zq_core/client/rest/endpoint_table.h); Binance's entry is at the end of this file.
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot", "option".
std::string_view market_name(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);

// A bare host for Rest, host (with port for the spot live stream) + stream path for the WebSocket kinds, no
// scheme. Demo is refused with "not implemented: Demo environment is not supported on Binance"; the options
// market has no test network and refuses Testnet with "not implemented: Testnet environment is not supported
// on Binance options" (its test credentials must never reach the live venue).
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::binance

template <>
struct platform::text::Debug<ri_vevizidav::binance::ApiType> {
    static void write(std::string& out, ri_vevizidav::binance::ApiType value) {
        out.append(ri_vevizidav::binance::api_type_name(value));
    }
};

// Client ids "binance-<market name>"; exchange information cached under get_url + "_" + market name + "_" + suffix
// (fapi.binance.com_linear_contract_symbol_info): the market name keeps apart the linear and inverse futures,
// which share a test-network host.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::binance::ApiType> {
    static constexpr std::string_view exchange = "binance";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host, CacheKeyPart::ApiText};
    static std::string_view api_text(ri_vevizidav::binance::ApiType api) {
        return ri_vevizidav::binance::market_name(api);
    }
    static HostLookup url(ri_vevizidav::binance::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::binance::get_url(api, environment, kind);
    }
};
