#pragma once

// What every Gate.io client needs before it talks to Gate.io, whatever its market: the market kinds, the hosts of
// each environment and endpoint kind, and Gate.io's entry in the shared endpoint helper (default client ids, the key
// of a market's instrument list in the shared cache).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::gateio {

// The Gate.io market a client serves.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
    Option = 3,
};

using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot", "option".
std::string_view api_type_text(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);

// Gate.io's published hosts.
inline constexpr std::string_view main_api_host = "api.gateio.ws";  // spot REST, and the spot stream
inline constexpr std::string_view futures_rest_host = "fx-api.gateio.ws";
inline constexpr std::string_view futures_testnet_rest_host = "fx-api-testnet.gateio.ws";
inline constexpr std::string_view futures_ws_host = "fx-ws.gateio.ws";
inline constexpr std::string_view futures_testnet_ws_host = "fx-ws-testnet.gateio.ws";
inline constexpr std::string_view options_ws_host = "op-ws.gateio.live";
inline constexpr std::string_view options_testnet_ws_host = "op-ws-testnet.gateio.live";

inline constexpr std::string_view demo_refusal = "not implemented: Demo environment is not supported on GateIO";
inline constexpr std::string_view spot_ws_testnet_refusal =
    "not implemented: Spot websocket testnet environment is not supported on GateIO";

// The endpoint table: a bare host for Rest (the futures host for every futures and option market on Mainnet, the
// main API host for spot; the futures testnet host for every market on Testnet); host and path for the WebSocket
// kinds, public and private alike. Demo is refused everywhere, and the spot stream on Testnet.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::gateio

template <>
struct platform::text::Debug<ri_vevizidav::gateio::ApiType> {
    static void write(std::string& out, ri_vevizidav::gateio::ApiType value) {
        out.append(ri_vevizidav::gateio::api_type_name(value));
    }
};

// Client ids "gateio-<API text>" (gateio-linear_contract); instrument lists cached under the host, the market and
// the suffix (fx-api.gateio.ws_linear_contract_symbol_info), so no market reads another's list from a shared cache.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::gateio::ApiType> {
    static constexpr std::string_view exchange = "gateio";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host, CacheKeyPart::ApiText};
    static std::string_view api_text(ri_vevizidav::gateio::ApiType api) {
        return ri_vevizidav::gateio::api_type_text(api);
    }
    static HostLookup url(ri_vevizidav::gateio::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::gateio::get_url(api, environment, kind);
    }
};
