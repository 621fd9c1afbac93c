#pragma once

// What every KuCoin client needs before it talks to KuCoin, whatever its market: the market kinds, the host of each
// environment and endpoint kind, KuCoin's entry in the shared endpoint helper (default client identifiers, the key
// of a market's instrument list in the shared cache) and the order-id path segments.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::kucoin {

// The KuCoin market a client serves: spot and spot margin share `Spot`.
enum class KucoinMarket : std::uint8_t {
    InverseContract = 0,
    LinearContract = 1,
    Spot = 2,
};

using zq_core::client::rest::build_url;
using zq_core::client::rest::default_client_id;
using zq_core::client::rest::default_ws_client_id;
using zq_core::client::rest::endpoint_kind_text;
using zq_core::client::rest::EndpointKind;
using zq_core::client::rest::QueryParams;
using zq_core::client::rest::symbol_info_cache_key;

// "inverse_contract", "linear_contract", "spot".
std::string_view market_text(KucoinMarket market);
// The value's name ("LinearContract"): the debug form.
std::string_view market_name(KucoinMarket market);

// KuCoin's published hosts.
inline constexpr std::string_view spot_live_host = "api.kucoin.com";
inline constexpr std::string_view spot_sandbox_host = "openapi-sandbox.kucoin.com";
inline constexpr std::string_view spot_public_stream_host = "openapi-v2.kucoin.com";
inline constexpr std::string_view futures_live_host = "api-futures.kucoin.com";
inline constexpr std::string_view futures_sandbox_host = "api-sandbox-futures.kucoin.com";

// The host of a market, environment and endpoint kind; Demo is served as Testnet, by the sandbox. Every kind of
// every market has a host: the futures markets use their own hosts throughout; spot's REST host is its own, its
// public stream the second spot host live and the futures sandbox otherwise, its private stream the futures live
// host live and the futures sandbox otherwise.
std::string_view get_url(KucoinMarket market, zq_core::domain::Environment environment, EndpointKind kind);

// The path `prefix` + `id` with the id as one path segment (zq_core/domain/sent_order_id.h).
std::expected<std::string, zq_core::domain::GeneralError> order_path(std::string_view prefix, std::string_view id);

}  // namespace ri_vevizidav::kucoin

template <>
struct platform::text::Debug<ri_vevizidav::kucoin::KucoinMarket> {
    static void write(std::string& out, ri_vevizidav::kucoin::KucoinMarket value) {
        out.append(ri_vevizidav::kucoin::market_name(value));
    }
};

// Client ids "kucoin-<market text>" (kucoin-spot); instrument lists cached under the REST host + "_" + the suffix
// of the market row, which names the market (api.kucoin.com_spot_symbol_info).
template <>
struct zq_core::client::rest::EndpointTable<ri_vevizidav::kucoin::KucoinMarket> {
    static constexpr std::string_view exchange = "kucoin";
    static constexpr CacheKeyPart cache_key[] = {CacheKeyPart::Host};
    static std::string_view api_text(ri_vevizidav::kucoin::KucoinMarket market) {
        return ri_vevizidav::kucoin::market_text(market);
    }
    static HostLookup url(ri_vevizidav::kucoin::KucoinMarket market, domain::Environment environment,
                          EndpointKind kind) {
        return ri_vevizidav::kucoin::get_url(market, environment, kind);
    }
};
