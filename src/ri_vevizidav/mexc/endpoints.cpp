/*
 * Turns a market, environment and endpoint kind into a bare host text, or a refusal, and gives a
 * market's two names. Both name lookups index a table by the enumerator's number, so ApiType and
 * the tables must change together.
 */
#include "ri_vevizidav/mexc/endpoints.h"

namespace ri_vevizidav::mexc {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

namespace {

// Per ApiType value, in its order.
constexpr std::string_view market_names[] = {"inverse_contract", "linear_contract", "spot"};
constexpr std::string_view value_names[] = {"InverseContract", "LinearContract", "Spot"};

}  // namespace

std::string_view market_name(ApiType api_type) { return market_names[static_cast<std::size_t>(api_type)]; }

std::string_view api_type_name(ApiType api_type) { return value_names[static_cast<std::size_t>(api_type)]; }

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    switch (environment) {
        case Environment::Mainnet: break;
        case Environment::Testnet:
            return std::unexpected(GeneralError("not implemented: Testnet environment is not supported on MEXC"));
        default: return std::unexpected(GeneralError("not implemented: Demo environment is not supported on MEXC"));
    }
    // Every kind but Rest takes the WebSocket entry: LinearContract with Rest gives
    // contract.mexc.com, with any other kind contract.mexc.com/ws.
    const bool rest = kind == EndpointKind::Rest;
    if (api_type == ApiType::Spot) return rest ? "api.mexc.com" : "wbs.mexc.com/ws";
    return rest ? "contract.mexc.com" : "contract.mexc.com/ws";
}

}  // namespace ri_vevizidav::mexc
