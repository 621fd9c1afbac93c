#pragma once

// A market's exchange information (the market row's "exchangeInfo" address, public, no parameters), loaded whole
// when a client is built and kept in the shared cache, so that one environment fetches it once: the shared
// instrument cache (zq_core/client/rest/instrument_cache.h), where a cached text that does not read, or reads but
// does not convert, is fetched again and replaced, and a fetched one is stored only once its conversion passed.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ri_vevizidav/binance/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

namespace ri_vevizidav::binance {

// The market's exchange information, read as Info ("Unable to parse symbol info: ..." shown as `cut` says).
template <class Info>
Task<Info> get_exchange_information(const Connection& connection, std::string_view path, ReasonCut cut = reason_cut) {
    QueryParams no_params;
    std::string description = "Get Exchange Info";
    auto reply = co_await connection.request(HttpMethod::Get, path, std::move(no_params), Signing::Public,
                                             "get_symbol_info", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<Info>(*reply, "symbol info", cut);
}

// What a market client is built from: its connection, its id and its exchange information.
template <class Info>
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, Info>;

// The connection (open_connection) and the exchange information; `convert(const Info&)` gives the unified table.
template <class Info, class Api, class Convert>
Task<OpenedMarket<Info>> open_market(const BasicMarketRow<Api>& market, std::string api_key, std::string api_secret,
                                     zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                     std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                     ClientSettings settings, Convert convert) {
    auto opened = open_connection(market, std::move(api_key), std::move(api_secret), environment, std::move(client_id),
                                  recv_window, cache, std::move(settings));
    const auto fetch = [&market](const Connection& connection) {
        return get_exchange_information<Info>(connection, market.exchange_info_path, market.reason_cut);
    };
    co_return co_await zq_core::client::rest::load_cached_market<Info>(
        std::move(opened), std::move(cache), std::move(convert), fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::FetchedAgain);
}

}  // namespace ri_vevizidav::binance
