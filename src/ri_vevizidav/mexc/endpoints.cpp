#include "ri_vevizidav/mexc/endpoints.h"

namespace ri_vevizidav::mexc {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view market_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
    }
    return "spot";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
    }
    return "Spot";
}

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    switch (environment) {
        case Environment::Mainnet: break;
        case Environment::Testnet:
            return std::unexpected(GeneralError("not implemented: Testnet environment is not supported on MEXC"));
        default: return std::unexpected(GeneralError("not implemented: Demo environment is not supported on MEXC"));
    }
    const bool rest = kind == EndpointKind::Rest;
    if (api_type == ApiType::Spot) return rest ? "api.mexc.com" : "wbs.mexc.com/ws";
    return rest ? "contract.mexc.com" : "contract.mexc.com/ws";
}

}  // namespace ri_vevizidav::mexc
