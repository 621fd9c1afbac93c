/*
 * Maps a market, an environment and an endpoint kind to a Binance host, and names the markets. The
 * lookup first refuses the combinations it has no hosts for, then picks a pair of REST and stream
 * hosts and returns one of the two. The views it returns point to string literals, so they stay
 * valid for the whole run.
 */
#include "ri_vevizidav/binance/endpoints.h"

namespace ri_vevizidav::binance {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

// These texts go into client identifiers and cache keys, so changing one changes those too.
std::string_view market_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
        case ApiType::Option: return "option";
    }
    return "spot";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
        case ApiType::Option: return "Option";
    }
    return "Spot";
}

namespace {

// Binance's published hosts: REST host and stream host with path, per market and environment.
struct Hosts {
    std::string_view rest;
    std::string_view stream;
};

// Both futures markets share a REST host on the test network but have separate stream hosts.
constexpr Hosts hosts_of(ApiType api_type, bool testnet) {
    switch (api_type) {
        case ApiType::InverseContract:
            return testnet ? Hosts{"testnet.binancefuture.com", "dstream.binancefuture.com/ws"}
                           : Hosts{"dapi.binance.com", "dstream.binance.com/ws"};
        case ApiType::LinearContract:
            return testnet ? Hosts{"testnet.binancefuture.com", "stream.binancefuture.com/ws"}
                           : Hosts{"fapi.binance.com", "fstream.binance.com/ws"};
        case ApiType::Spot:
            return testnet ? Hosts{"testnet.binance.vision", "testnet.binance.vision/ws"}
                           : Hosts{"api.binance.com", "stream.binance.com:443/ws"};
        // Options have one pair of hosts whatever testnet says, so get_url has to refuse Testnet
        // for them before calling this.
        case ApiType::Option: break;
    }
    return Hosts{"eapi.binance.com", "nbstream.binance.com/eoptions/ws"};
}

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    // Must come before the bool below, which can tell only two environments apart and would take
    // any other for Mainnet.
    if (environment != Environment::Mainnet && environment != Environment::Testnet) {
        return std::unexpected(GeneralError("not implemented: Demo environment is not supported on Binance"));
    }
    const bool testnet = environment == Environment::Testnet;
    if (testnet && api_type == ApiType::Option) {
        return std::unexpected(
            GeneralError("not implemented: Testnet environment is not supported on Binance options"));
    }
    const Hosts hosts = hosts_of(api_type, testnet);
    // Every kind other than Rest gets the same stream host.
    return kind == EndpointKind::Rest ? hosts.rest : hosts.stream;
}

}  // namespace ri_vevizidav::binance
