/*
 * Maps an environment to its fixed host, one for REST and one shared by every other endpoint kind;
 * the API type has no influence.
 */
#include "ri_vevizidav/paradigm/endpoints.h"

namespace ri_vevizidav::paradigm {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view api_type_text(ApiType) { return "future_spread_dashboard"; }

std::expected<std::string_view, GeneralError> get_url(ApiType, Environment environment, EndpointKind kind) {
    const bool rest = kind == EndpointKind::Rest;
    switch (environment) {
        case Environment::Mainnet: return rest ? mainnet_rest_host : mainnet_ws_host;
        case Environment::Testnet: return rest ? testnet_rest_host : testnet_ws_host;
        // Leaves the switch instead of returning, so the refusal below also covers a value outside
        // the enumerators.
        case Environment::Demo: break;
    }
    return std::unexpected(GeneralError(std::string(demo_refusal)));
}

}  // namespace ri_vevizidav::paradigm
