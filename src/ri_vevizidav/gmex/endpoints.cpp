/*
 * Chooses a constant host by environment and endpoint kind; with a single market the `ApiType`
 * argument plays no part, and the returned views point to static text.
 */
#include "ri_vevizidav/gmex/endpoints.h"

namespace ri_vevizidav::gmex {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view api_type_text(ApiType) { return "spot"; }

namespace {

// Host and stream path as constant text, so lookups allocate nothing.
constexpr std::string_view mainnet_ws = "api.gmex.io/ws1";
constexpr std::string_view testnet_ws = "api-testnet.gmex.io/ws1";

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType, Environment environment, EndpointKind kind) {
    // Both WebSocket kinds count as not REST and share one address.
    const bool rest = kind == EndpointKind::Rest;
    switch (environment) {
        case Environment::Mainnet: return rest ? mainnet_rest_host : mainnet_ws;
        case Environment::Testnet: return rest ? testnet_rest_host : testnet_ws;
        // Demo leaves the switch and ends in the refusal below.
        case Environment::Demo: break;
    }
    return std::unexpected(GeneralError(std::string(demo_refusal)));
}

}  // namespace ri_vevizidav::gmex
