/*
 * Resolves a market, an environment and an endpoint kind to a text by switch and table lookup. The
 * tables are indexed by the enum's numeric value, so their rows must stay in the enumerators'
 * order. The returned views point at string literals and stay valid for the whole run.
 */
#include "ri_vevizidav/bitmart/endpoints.h"

namespace ri_vevizidav::bitmart {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

namespace {

// Per ApiType value, in its order.
constexpr std::string_view market_names[] = {"inverse_contract", "linear_contract", "spot"};
constexpr std::string_view value_names[] = {"InverseContract", "LinearContract", "Spot"};

// Per EndpointKind after Rest (websocket-public, websocket-private).
constexpr std::string_view spot_streams[] = {"ws-manager-compress.bitmart.com/api?protocol=1.1",
                                             "ws-manager-compress.bitmart.com/user?protocol=1.1"};
constexpr std::string_view futures_streams[] = {"openapi-ws-v2.bitmart.com/api?protocol=1.1",
                                                "openapi-ws-v2.bitmart.com/user?protocol=1.1"};

}  // namespace

// Expects a declared enumerator, since its value is the index: LinearContract is 1 and yields
// "linear_contract".
std::string_view market_name(ApiType api_type) { return market_names[static_cast<std::size_t>(api_type)]; }

std::string_view api_type_name(ApiType api_type) { return value_names[static_cast<std::size_t>(api_type)]; }

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    // Judged before the kind, so that no host, not even the REST one, is handed out for an
    // environment other than Mainnet.
    switch (environment) {
        case Environment::Mainnet: break;
        case Environment::Testnet:
            return std::unexpected(GeneralError("not implemented: Testnet environment is not supported on Bitmart"));
        default: return std::unexpected(GeneralError("not implemented: Demo environment is not supported on Bitmart"));
    }
    if (kind == EndpointKind::Rest) return "api-cloud.bitmart.com";
    // Row 0 is public, row 1 private; Spot with WebsocketPublic takes spot_streams[0].
    const std::size_t stream = kind == EndpointKind::WebsocketPublic ? 0 : 1;
    return api_type == ApiType::Spot ? spot_streams[stream] : futures_streams[stream];
}

}  // namespace ri_vevizidav::bitmart
