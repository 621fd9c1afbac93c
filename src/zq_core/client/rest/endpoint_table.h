#pragma once

// The naming every exchange's endpoints share: the kinds of endpoint and their texts, the default client ids and
// the key of a market's instrument list in the shared cache. An exchange names only its hosts and its key form, in
// a specialisation of `EndpointTable` for its API type (endpoints.h of the exchange):
//
//     template <>
//     struct zq_core::client::rest::EndpointTable<ri_vevizidav::bybit::ApiType> {
//         static constexpr std::string_view exchange = "bybit";       // client ids read "bybit-<api text>"
//         static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::EndpointClientId, CacheKeyPart::Host};
//         static std::string_view api_text(ri_vevizidav::bybit::ApiType api);                // "linear_v5"
//         static HostLookup url(ri_vevizidav::bybit::ApiType api, domain::Environment environment,
//                               EndpointKind kind);                   // the exchange's host table
//     };
//
// and brings the helpers into its own namespace (`using zq_core::client::rest::default_client_id;`, the same for
// `EndpointKind`, `endpoint_kind_text`, `default_ws_client_id` and `symbol_info_cache_key`), so that its code and
// tests write `default_client_id(ApiType::LinearV5)` ("bybit-linear_v5").
//
// The API texts are Bybit's `api_type_text`, Binance's `market_name` and OKX's `api_type_text`; `url` is the
// exchange's `get_url`. The key forms of today's exchanges, which the shared cache may hold entries under (keep
// each exactly):
//     Bybit    {EndpointClientId, Host}  bybit-linear_v5-rest_api.bybit.com_symbol_info
//     Binance  {Host, ApiText}           fapi.binance.com_linear_contract_symbol_info
//     OKX      {Host}                    aws.okx.com_symbol_info
//     MEXC     {Host}                    api.mexc.com_symbol_info (its linear and inverse futures share one)
//     Gmex     {EndpointClientId, Host}  gmex-spot-rest_api.gmex.io_symbol_info
//     Paradigm {Host}                    api.fs.prod.paradigm.trade_strategies
//     Gate.io  {Host, ApiText}           fx-api.gateio.ws_linear_contract_symbol_info
//     KuCoin   {Host}                    api.kucoin.com_spot_symbol_info (the suffix names the market)

#include <concepts>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

enum class EndpointKind : std::uint8_t {
    Rest = 0,
    WebsocketPublic = 1,
    WebsocketPrivate = 2,
};

// "rest", "websocket-public", "websocket-private".
std::string_view endpoint_kind_text(EndpointKind kind);
// "Rest", "WebsocketPublic", "WebsocketPrivate": the debug form.
std::string_view endpoint_kind_name(EndpointKind kind);

// The parts of an instrument-list cache key before its suffix, joined by "_".
enum class CacheKeyPart : std::uint8_t {
    EndpointClientId,  // default_ws_client_id of the endpoint kind (bybit-linear_v5-rest)
    Host,              // the endpoint table's entry (api.bybit.com)
    ApiText,           // the API type's text (linear_contract)
};

// A host (with a stream path for the WebSocket kinds, no scheme), or the refusal of an environment or kind the
// exchange does not serve.
using HostLookup = std::expected<std::string_view, domain::GeneralError>;

// Specialised by every exchange for its API type (see above).
template <class Api>
struct EndpointTable;

template <class Api>
concept HasEndpointTable = requires(Api api, domain::Environment environment, EndpointKind kind) {
    { EndpointTable<Api>::exchange } -> std::convertible_to<std::string_view>;
    {std::span<const CacheKeyPart>(EndpointTable<Api>::cache_key)};
    { EndpointTable<Api>::api_text(api) } -> std::convertible_to<std::string_view>;
    { EndpointTable<Api>::url(api, environment, kind) } -> std::same_as<HostLookup>;
};

namespace detail {

std::string client_id_text(std::string_view exchange, std::string_view api_text);
std::string endpoint_client_id_text(std::string_view exchange, std::string_view api_text, EndpointKind kind);
std::expected<std::string, domain::GeneralError> cache_key_text(std::span<const CacheKeyPart> form,
                                                                std::string_view exchange, std::string_view api_text,
                                                                EndpointKind kind, const HostLookup& host,
                                                                std::string_view suffix);

}  // namespace detail

// The exchange's name, "-" and the API type's text (bybit-linear_v5).
template <HasEndpointTable Api>
std::string default_client_id(Api api) {
    return detail::client_id_text(EndpointTable<Api>::exchange, EndpointTable<Api>::api_text(api));
}

// default_client_id + "-" + the endpoint kind's text (bybit-spot_v5-websocket-private).
template <HasEndpointTable Api>
std::string default_ws_client_id(Api api, EndpointKind kind) {
    return detail::endpoint_client_id_text(EndpointTable<Api>::exchange, EndpointTable<Api>::api_text(api), kind);
}

// The exchange's key form + "_" + suffix: where a client keeps its instrument list in the shared cache. Refuses
// what the endpoint table refuses.
template <HasEndpointTable Api>
std::expected<std::string, domain::GeneralError> symbol_info_cache_key(Api api, domain::Environment environment,
                                                                       EndpointKind kind, std::string_view suffix) {
    using Table = EndpointTable<Api>;
    return detail::cache_key_text(Table::cache_key, Table::exchange, Table::api_text(api), kind,
                                  Table::url(api, environment, kind), suffix);
}

}  // namespace zq_core::client::rest

template <>
struct platform::text::Debug<zq_core::client::rest::EndpointKind> {
    static void write(std::string& out, zq_core::client::rest::EndpointKind kind) {
        out.append(zq_core::client::rest::endpoint_kind_name(kind));
    }
};
