#pragma once

// What every Binance client needs before it talks to Binance: the market it serves, the host of each market,
// environment and endpoint kind, the default client identifiers and the key under which a market's exchange
// information is kept in the shared cache.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::binance {

// The Binance market of a client; spot margin uses Spot.
enum class ApiType : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
    Option = 3,
};

enum class EndpointKind : std::uint8_t {
    Rest = 0,
    WebsocketPublic = 1,
    WebsocketPrivate = 2,
};

// "inverse_contract", "linear_contract", "spot", "option".
std::string_view market_name(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);
// "rest", "websocket-public", "websocket-private".
std::string_view endpoint_kind_text(EndpointKind kind);

// "binance-" + the market name (binance-linear_contract).
std::string default_client_id(ApiType api_type);
// default_client_id + "-" + the endpoint kind's text (binance-option-websocket-private).
std::string default_ws_client_id(ApiType api_type, EndpointKind kind);

// A bare host for Rest, host (with port for the spot live stream) + stream path for the WebSocket kinds, no
// scheme. Demo is refused with "not implemented: Demo environment is not supported on Binance"; the options
// market has no test network and refuses Testnet with "not implemented: Testnet environment is not supported
// on Binance options" (its test credentials must never reach the live venue).
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

// get_url + "_" + market name + "_" + suffix: where a market keeps its exchange information in the shared
// cache. The market name keeps apart the linear and inverse futures, which share a test-network host. Refuses
// what get_url refuses.
std::expected<std::string, zq_core::domain::GeneralError> symbol_info_cache_key(
    ApiType api_type, zq_core::domain::Environment environment, EndpointKind kind, std::string_view suffix);

}  // namespace ri_vevizidav::binance

template <>
struct platform::text::Debug<ri_vevizidav::binance::ApiType> {
    static void write(std::string& out, ri_vevizidav::binance::ApiType value) {
        out.append(ri_vevizidav::binance::api_type_name(value));
    }
};
