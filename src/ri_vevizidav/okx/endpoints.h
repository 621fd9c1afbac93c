#pragma once

// What every OKX client needs before it talks to OKX, whatever its market: the market and endpoint kinds, the
// host of each environment, the default client identifiers, the key of the shared instrument list, the
// simulated-trading flag, the client-order-id rule and the request addresses.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/debug.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::okx {

// The OKX market a client serves.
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
std::string_view api_type_text(ApiType api_type);
// The value's name ("LinearContract"): the debug form.
std::string_view api_type_name(ApiType api_type);
// "rest", "websocket-public", "websocket-private".
std::string_view endpoint_kind_text(EndpointKind kind);

// OKX's hosts. Live trading goes to the alternative hosts; demo trading uses the main REST host with the
// simulated-trading flag, and its own WebSocket host.
inline constexpr std::string_view main_rest_host = "www.okx.com";
inline constexpr std::string_view alternative_rest_host = "aws.okx.com";
inline constexpr std::string_view alternative_ws_host = "wsaws.okx.com";
inline constexpr std::string_view demo_ws_host = "wspap.okx.com";

inline constexpr std::string_view testnet_refusal = "Testnet is not supported on OKX";

// "okx-" + the market's text (okx-linear_contract).
std::string default_client_id(ApiType api_type);
// default_client_id + "-" + the endpoint kind's text (okx-linear_contract-websocket-private).
std::string default_ws_client_id(ApiType api_type, EndpointKind kind);

// The endpoint table, the same for every market: a bare host for Rest; host, ":8443" and path (with
// "?brokerId=9999" for demo trading) for the WebSocket kinds. Testnet has no WebSocket endpoint.
std::expected<std::string_view, zq_core::domain::GeneralError> get_url(ApiType api_type,
                                                                       zq_core::domain::Environment environment,
                                                                       EndpointKind kind);

// get_url + "_" + suffix: where the clients of one host share their instrument list in the cache.
std::expected<std::string, zq_core::domain::GeneralError> symbol_info_cache_key(
    ApiType api_type, zq_core::domain::Environment environment, EndpointKind kind, std::string_view suffix);

// The "x-simulated-trading" value: "0" for Mainnet, "1" for Demo; Testnet is refused.
std::expected<std::string_view, zq_core::domain::GeneralError> simulated_trading_flag(
    zq_core::domain::Environment environment);

// Refuses every environment an OKX client cannot serve (Testnet), before anything is sent.
std::expected<void, zq_core::domain::GeneralError> check_environment(zq_core::domain::Environment environment);

// 1 to 32 ASCII letters and digits; anything else fails with OKX's rule text.
std::expected<void, zq_core::domain::GeneralError> validate_client_order_id(std::string_view id);

using QueryParams = std::map<std::string, std::string>;
// Parameters that carry a list in one value, each item encoded and joined by a literal "," (ccy=BTC,ETH).
using QueryLists = std::map<std::string, std::vector<std::string>>;

// "https://" + host + path, then "?" and the parameters in ascending name order when there are any (the lists
// after the single values). Names and values are percent-encoded by the core query builder, so the query signed
// is the query sent and caller text cannot add parameters. The address passes through the process's endpoint
// overrides. Fails for a host or path that do not form an address.
std::expected<std::string, zq_core::domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                                    const QueryParams* params = nullptr,
                                                                    const QueryLists* lists = nullptr);

}  // namespace ri_vevizidav::okx

template <>
struct platform::text::Debug<ri_vevizidav::okx::ApiType> {
    static void write(std::string& out, ri_vevizidav::okx::ApiType value) {
        out.append(ri_vevizidav::okx::api_type_name(value));
    }
};
