#pragma once

// Where Newex is: its one API type, the hosts of each environment and endpoint kind, and its entry in the kit's
// endpoint table (client ids "newex-linear", the instrument list cached under "newex-linear-rest_<host>_instruments").
// The exchange's own: the hosts and that Demo has none.

#include <cstdint>
#include <expected>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::newex {

enum class ApiType : std::uint8_t { Linear };

using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;

// "linear".
std::string_view api_type_text(ApiType api_type);

// The REST host, or the private stream's host and path (the model's API: rewrite) ("stream.newex.com/v1/private"); Demo
// is refused.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

}  // namespace ri_vevizidav::newex

template <>
struct platform::text::Debug<ri_vevizidav::newex::ApiType> {
    static void write(std::string& out, ri_vevizidav::newex::ApiType) { out.append("Linear"); }
};

template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::newex::ApiType> {
    static constexpr std::string_view exchange = "newex";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::EndpointClientId, CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::newex::ApiType api) {
        return ri_vevizidav::newex::api_type_text(api);
    }
    static HostLookup url(ri_vevizidav::newex::ApiType api, domain::Environment environment, EndpointKind kind) {
        return ri_vevizidav::newex::get_url(api, environment, kind);
    }
};
