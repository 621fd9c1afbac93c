#pragma once

// The linear market's symbol list, loaded whole when the linear client is built and kept in the shared cache (the
// list alone, a JSON array), so that one environment fetches it once: the shared instrument cache
// (zq_core/client/rest/instrument_cache.h), where a cached text that does not read, or reads but does not convert,
// is fetched again and replaced, and a fetched one is stored only once its conversion passed. The inverse client
// loads nothing when it is built: it asks for its list on every lookup (get_symbol_list, operations.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ri_vevizidav/zoomex/models/conversion.h"
#include "ri_vevizidav/zoomex/models/linear_symbol.h"
#include "ri_vevizidav/zoomex/rest/operations.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

namespace ri_vevizidav::zoomex::rest {

using LinearSymbols = std::vector<models::linear::SymbolInfoResult>;

// What a market client is built from: its connection, its id and its symbol list.
template <class Info>
using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, Info>;

// The linear connection (open_connection) and its symbol list, from the cache or from Zoomex.
inline Task<OpenedMarket<LinearSymbols>> open_linear_market(std::string api_key, std::string api_secret,
                                                            zq_core::domain::Environment environment,
                                                            std::optional<std::string> client_id,
                                                            std::optional<std::uint64_t> recv_window,
                                                            zq_core::domain::SharedCache cache,
                                                            ClientSettings settings) {
    auto opened = open_connection(linear_market, std::move(api_key), std::move(api_secret), environment,
                                  std::move(client_id), recv_window, cache, std::move(settings));
    const auto convert = [](const LinearSymbols& list) { return models::to_unified_symbol_info(list); };
    const auto fetch = [](const Connection& connection) {
        return get_symbol_list<models::linear::SymbolInfoResult>(connection);
    };
    co_return co_await zq_core::client::rest::load_cached_market<LinearSymbols>(
        std::move(opened), std::move(cache), convert, fetch, linear_market.log_target,
        zq_core::client::rest::UnconvertibleCache::FetchedAgain);
}

}  // namespace ri_vevizidav::zoomex::rest
