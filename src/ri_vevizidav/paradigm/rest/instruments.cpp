/*
 * Opens a market in two steps: the signed connection first, then the strategy list that goes with
 * it, fetched over that connection when it has to come from Paradigm.
 */
#include "ri_vevizidav/paradigm/rest/instruments.h"

#include "platform/json/debug.h"
#include "platform/log/log.h"
#include "ri_vevizidav/paradigm/models/conversion.h"
#include "ri_vevizidav/paradigm/rest/operations.h"

namespace ri_vevizidav::paradigm {

Task<models::Strategies> get_strategies(const Connection& connection) {
    return gather_pages<models::Strategies>(connection, "/v1/fs/strategies", "get_strategies", "Get Strategies",
                                            "strategies");
}

// A coroutine: the account's values and the cache handle are taken by value so that they live in
// its frame across suspension. `market` is only referenced and must outlive the task.
Task<OpenedMarket> open_market(const Market& market, std::string api_key, std::string api_secret,
                               zq_core::domain::Environment environment, std::optional<std::string> client_id,
                               std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                               ClientSettings settings) {
    auto opened = open_connection(market, std::move(api_key), api_secret, environment, std::move(client_id),
                                  recv_window, cache, std::move(settings));
    // Yields a table even when some strategies do not convert, since those are skipped; the Result
    // here never holds an error.
    const auto convert =
        [&market](const models::Strategies& strategies) -> Result<zq_core::client::rest::UnifiedSymbolTable> {
        return models::to_unified_symbol_info(strategies.results, market.exchange);
    };
    const auto fetch = [](const Connection& connection) { return get_strategies(connection); };
    // `opened` goes in unchecked, still a Result that may hold an error. `cache` is moved only now
    // because open_connection read it above.
    auto loaded = co_await zq_core::client::rest::load_cached_market<models::Strategies>(
        std::move(opened), std::move(cache), convert, fetch, market.log_target,
        zq_core::client::rest::UnconvertibleCache::Fails);
    if (loaded) KN_LOG_INFO(market.log_target, "{}", platform::text::debug(loaded->instruments.information));
    co_return loaded;
}

}  // namespace ri_vevizidav::paradigm
