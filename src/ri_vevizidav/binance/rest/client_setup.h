#pragma once

// What every Binance market client sets up before it loads its exchange information: the client id (given, or
// the market's default), the prepared signing key (the secret is wiped once the key is made), the REST host of
// the environment (or the settings' replacement), the cache key of the exchange information, and the REST client
// with the Binance error hook and headers. Fails, before any request, for an environment the market has no host
// for, or without a cache. Also the debug form the market clients share.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::binance {

// Settings beside the account: transport limits, and a host that replaces the environment's (for mirrors and
// tests; normally absent, with redirection done by KESTRELON_ENDPOINT_OVERRIDES).
struct ClientSettings {
    zq_core::client::rest::ExchangeClientSettings rest;
    std::optional<std::string> rest_host;
};

struct ClientSetup {
    RestClient rest_client;
    std::string base_url;
    std::string client_id;
    zq_core::utils::HmacSha256Key rkey;
    std::string cache_key;  // of the exchange information
};

std::expected<ClientSetup, zq_core::domain::GeneralError> client_setup(
    ApiType api_type, zq_core::domain::Exchange exchange, std::string api_key, std::string api_secret,
    zq_core::domain::Environment environment, std::optional<std::string> client_id,
    std::optional<std::uint64_t> recv_window, const zq_core::domain::SharedCache& cache,
    zq_core::client::rest::ExchangeClientSettings rest, const std::optional<std::string>& rest_host,
    std::string_view cache_suffix);

// The records of an exchange-information list keyed by their `symbol` (a later record replaces an earlier one).
template <class Data>
std::unordered_map<std::string, Data> symbol_table(std::vector<Data>& records) {
    std::unordered_map<std::string, Data> table;
    table.reserve(records.size());
    for (auto& data : records) {
        std::string symbol = data.symbol;
        table.insert_or_assign(std::move(symbol), std::move(data));
    }
    return table;
}

// The debug form of a market client: Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256,
// symbol_info: {..}, unified_symbol_info: {..} }; the key shows only its kind.
template <class Client>
void write_client_debug(std::string& out, const Client& c) {
    platform::text::DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field_with("rkey", [](std::string& o) { o.append("HMAC_SHA256"); })
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}

}  // namespace ri_vevizidav::binance
