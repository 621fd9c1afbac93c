// Newex's instrument request, loaded by the kit (instruments.h).

#include "ri_vevizidav/newex/rest/instruments.h"

#include "ri_vevizidav/newex/models/conversion.h"

namespace ri_vevizidav::newex {

// Fetches the instrument list and ties it to the opening of a market: open_market opens a signed
// connection, then gives the kit get_instruments as the loader and unified_symbol_table as the
// conversion. A failed request or a body that does not read ends get_instruments early with that
// error.
Task<models::InstrumentList> get_instruments(const Connection& connection) {
    auto reply = co_await connection.get("/v1/instruments", nullptr, "get_instruments", "Get instruments");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Answer<models::InstrumentList>>(*reply, "instruments");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return std::move(answer->data);
}

Task<OpenedMarket> open_market(const Market& market, std::string api_key, std::string api_secret,
                               zq_core::domain::Environment environment, std::optional<std::string> client_id,
                               zq_core::domain::SharedCache cache, ClientSettings settings) {
    // The result is passed on whole, error included, without a check here. `cache` is only lent to
    // this call, because the next one moves it away, so the two must stay in this order.
    auto opened = open_connection(market, std::move(api_key), std::move(api_secret), environment, std::move(client_id),
                                  cache, std::move(settings));
    co_return co_await zq_core::client::rest::load_cached_market<models::InstrumentList>(
        std::move(opened), std::move(cache), &models::unified_symbol_table, &get_instruments, market.log_target,
        zq_core::client::rest::UnconvertibleCache::Fails);
}

}  // namespace ri_vevizidav::newex
