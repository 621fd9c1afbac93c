// Newex's hosts (endpoints.h).

#include "ri_vevizidav/newex/endpoints.h"

namespace ri_vevizidav::newex {

using zq_core::domain::Environment;

// Takes no notice of its argument, because ApiType has a single value; a second value would need
// its own text here.
std::string_view api_type_text(ApiType) { return "linear"; }

std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType, Environment environment,
                                                                       EndpointKind kind) {
    // Every kind other than Rest gets the stream address, which carries its path, while the REST
    // one is a bare host.
    const bool rest = kind == EndpointKind::Rest;
    switch (environment) {
        case Environment::Mainnet: return rest ? "api.newex.com" : "stream.newex.com/v1/private";
        case Environment::Testnet: return rest ? "api-testnet.newex.com" : "stream-testnet.newex.com/v1/private";
        case Environment::Demo: break;
    }
    return std::unexpected(
        zq_core::domain::GeneralError("not implemented: Demo environment is not supported on Newex"));
}

}  // namespace ri_vevizidav::newex
