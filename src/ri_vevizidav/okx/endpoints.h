#pragma once

// What every OKX client needs before it talks to OKX, whatever its market: the market kinds, the host of each
// environment and endpoint kind, OKX's entry in the shared endpoint helper (default client identifiers, the key
// of the shared instrument list), the simulated-trading flag and the client-order-id rule.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::okx {

// The OKX market a client serves.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
    Option = 3,
};

// The endpoint kinds, their texts, the client ids and the cache key are the shared helper's
// (zq_core/client/rest/endpoint_table.h); OKX's entry is at the end of this file. The request addresses are the
// shared address builder's (zq_core/client/rest/request_address.h).
using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryLists;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot", "option".
std::string_view api_type_text(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);

// OKX's hosts. Live trading goes to the alternative hosts; demo trading uses the main REST host with the
// simulated-trading flag, and its own WebSocket host.
inline constexpr std::string_view main_rest_host = "www.okx.com";
inline constexpr std::string_view alternative_rest_host = "aws.okx.com";
inline constexpr std::string_view alternative_ws_host = "wsaws.okx.com";
inline constexpr std::string_view demo_ws_host = "wspap.okx.com";

inline constexpr std::string_view testnet_refusal = "Testnet is not supported on OKX";

// The endpoint table, the same for every market: a bare host for Rest; host, ":8443" and path (with
// "?brokerId=9999" for demo trading) for the WebSocket kinds. Testnet has no WebSocket endpoint.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

// The "x-simulated-trading" value: "0" for Mainnet, "1" for Demo; Testnet is refused.
std::expected<std::string_view, zq_core::domain::GeneralError> simulated_trading_flag(
    zq_core::domain::Environment environment);

// Refuses every environment an OKX client cannot serve (Testnet), before anything is sent.
std::expected<void, zq_core::domain::GeneralError> check_environment(zq_core::domain::Environment environment);

// 1 to 32 ASCII letters and digits; anything else fails with OKX's rule text.
std::expected<void, zq_core::domain::GeneralError> validate_client_order_id(std::string_view id);

}  // namespace ri_vevizidav::okx

template <>
struct platform::text::Debug<ri_vevizidav::okx::ApiType> {
    static void write(std::string& out, ri_vevizidav::okx::ApiType value) {
        out.append(ri_vevizidav::okx::api_type_name(value));
    }
};

// Client ids "okx-<API text>" (okx-linear_contract); instrument lists cached under get_url + "_" + suffix, where
// the clients of one host share them (aws.okx.com_symbol_info).
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::okx::ApiType> {
    static constexpr std::string_view exchange = "okx";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::okx::ApiType api) { return ri_vevizidav::okx::api_type_text(api); }
    static HostLookup url(ri_vevizidav::okx::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::okx::get_url(api, environment, kind);
    }
};
