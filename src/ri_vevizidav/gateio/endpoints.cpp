/*
 * Maps a Gate.io market kind to its texts and, together with an environment and an endpoint kind,
 * to the address to connect to. get_url refuses Demo first, answers REST from the header's host
 * constants, and otherwise has stream_of pick from the Mainnet or Testnet table. There is no
 * mutable state, and the returned views point at constant text, so callers may keep them.
 */
#include "ri_vevizidav/gateio/endpoints.h"

namespace ri_vevizidav::gateio {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

// These texts end up in client ids and instrument-list cache keys through EndpointTable, so
// changing one changes both.
std::string_view api_type_text(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
        case ApiType::Option: return "option";
    }
    // Reached only by a value outside the enumerators, which is then treated as linear.
    return "linear_contract";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
        case ApiType::Option: return "Option";
    }
    return "LinearContract";
}

namespace {

// Host and path of each stream endpoint as constant text, so lookups allocate nothing.
struct StreamAddresses {
    std::string_view inverse;
    std::string_view linear;
    std::string_view spot;  // empty: not served
    std::string_view option;
};

constexpr StreamAddresses mainnet_streams{"fx-ws.gateio.ws/v4/ws/btc", "fx-ws.gateio.ws/v4/ws/usdt",
                                          "api.gateio.ws/ws/v4/", "op-ws.gateio.live/v4/ws"};
constexpr StreamAddresses testnet_streams{"fx-ws-testnet.gateio.ws/v4/ws/btc", "fx-ws-testnet.gateio.ws/v4/ws/usdt", "",
                                          "op-ws-testnet.gateio.live/v4/ws/"};

std::string_view stream_of(const StreamAddresses& streams, ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return streams.inverse;
        case ApiType::LinearContract: return streams.linear;
        case ApiType::Spot: return streams.spot;
        case ApiType::Option: return streams.option;
    }
    return streams.linear;
}

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType api_type, Environment environment, EndpointKind kind) {
    if (environment == Environment::Demo) return std::unexpected(GeneralError(std::string(demo_refusal)));
    const bool mainnet = environment == Environment::Mainnet;
    if (kind == EndpointKind::Rest) {
        // The market plays no part here: Spot gives fx-api-testnet.gateio.ws on Testnet but
        // api.gateio.ws on Mainnet.
        if (!mainnet) return futures_testnet_rest_host;
        return api_type == ApiType::Spot ? main_api_host : futures_rest_host;
    }
    const std::string_view address = stream_of(mainnet ? mainnet_streams : testnet_streams, api_type);
    // An empty table entry must become an error here, or the caller would receive an empty address
    // as a success.
    if (address.empty()) return std::unexpected(GeneralError(std::string(spot_ws_testnet_refusal)));
    return address;
}

}  // namespace ri_vevizidav::gateio
