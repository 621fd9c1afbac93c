#pragma once

// Where the Paradigm future-spread clients talk to Paradigm: the one market, the REST and WebSocket hosts of each
// environment, and Paradigm's entry in the shared endpoint helper (client ids "paradigm-future_spread_dashboard",
// the strategy list kept in the shared cache under "<REST host>_strategies"). Paradigm has no demo hosts: Demo is
// refused.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::paradigm {

enum class ApiType : std::uint8_t {
    FutureSpreadDashboard = 0,
};

using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "future_spread_dashboard"; the debug form is "FutureSpreadDashboard".
std::string_view api_type_text(ApiType api_type);

inline constexpr std::string_view mainnet_rest_host = "api.fs.prod.paradigm.trade";
inline constexpr std::string_view testnet_rest_host = "api.fs.testnet.paradigm.trade";
inline constexpr std::string_view mainnet_ws_host = "ws.api.fs.prod.paradigm.trade";
inline constexpr std::string_view testnet_ws_host = "ws.api.fs.testnet.paradigm.trade";

inline constexpr std::string_view demo_refusal = "not implemented: Demo environment is not supported on Paradigm";

// The environment's REST host, or its WebSocket host for either WebSocket kind; Demo is refused.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::paradigm

template <>
struct platform::text::Debug<ri_vevizidav::paradigm::ApiType> {
    static void write(std::string& out, ri_vevizidav::paradigm::ApiType) { out.append("FutureSpreadDashboard"); }
};

// Client ids "paradigm-future_spread_dashboard"; the strategy list cached under host + "_" + suffix.
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::paradigm::ApiType> {
    static constexpr std::string_view exchange = "paradigm";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::paradigm::ApiType api) {
        return ri_vevizidav::paradigm::api_type_text(api);
    }
    static HostLookup url(ri_vevizidav::paradigm::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::paradigm::get_url(api, environment, kind);
    }
};
