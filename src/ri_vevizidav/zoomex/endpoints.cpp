/*
 * Maps a Zoomex market, environment and endpoint kind to a host, and market kinds to their texts.
 * The views returned on success point at constants, so callers may keep them without owning a
 * copy.
 */
#include "ri_vevizidav/zoomex/endpoints.h"

namespace ri_vevizidav::zoomex {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

// Any value other than InverseContract reads as linear, here and in the debug form below.
std::string_view api_type_text(ApiType api_type) {
    return api_type == ApiType::InverseContract ? "inverse_contract" : "linear_contract";
}

std::string_view api_type_name(ApiType api_type) {
    return api_type == ApiType::InverseContract ? "InverseContract" : "LinearContract";
}

namespace {

// The stream entries as constant text, so lookups allocate nothing.
struct StreamHosts {
    std::string_view linear_public;
    std::string_view linear_private;
    std::string_view inverse;
};

constexpr StreamHosts mainnet_streams{"stream.zoomex.com/usdt_public", "stream.zoomex.com/usdt_private",
                                      "stream.zoomex.com/inverse"};
constexpr StreamHosts testnet_streams{"stream-testnet.zoomex.com/usdt_public", "stream-testnet.zoomex.com/usdt_private",
                                      "stream-testnet.zoomex.com/inverse"};

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    // Tested against the two supported environments and before the endpoint kind, so any other
    // environment is refused for REST and streams alike.
    if (environment != Environment::Mainnet && environment != Environment::Testnet) {
        return std::unexpected(GeneralError(std::string(demo_refusal)));
    }
    const bool mainnet = environment == Environment::Mainnet;
    if (kind == EndpointKind::Rest) return mainnet ? rest_host : testnet_rest_host;
    const StreamHosts& streams = mainnet ? mainnet_streams : testnet_streams;
    // REST has returned by now, and inverse has one stream for both kinds, so only linear needs
    // the choice below. Testnet, linear and WebsocketPrivate, for example, give the testnet stream
    // host with "/usdt_private".
    if (api_type == ApiType::InverseContract) return streams.inverse;
    return kind == EndpointKind::WebsocketPublic ? streams.linear_public : streams.linear_private;
}

}  // namespace ri_vevizidav::zoomex
