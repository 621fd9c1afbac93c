/*
 * Loads the option contracts of every configured underlying when a client is created, then answers
 * symbol lookups from the tables kept. create opens the connection and hands load_contracts to
 * load_market; that loader gathers the lists one underlying at a time, then has them converted and
 * stored. A client is made only once the load has succeeded. fetch_symbol_info asks Gate.io again,
 * while find_symbol_info sends nothing.
 */
#include "ri_vevizidav/gateio/option/rest/client.h"

#include "ri_vevizidav/gateio/models/option_symbol.h"
#include "ri_vevizidav/gateio/rest/operations.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gateio::option::rest {

using zq_core::client::rest::LoadedInstruments;
using zq_core::domain::CurrencyPair;

Task<models::SymbolInfoList> get_symbol_info(const Connection& connection, std::optional<CurrencyPair> underlying) {
    QueryParams params;
    if (underlying) params.emplace("underlying", underlying->base + "_" + underlying->quote);
    // params is a local of the coroutine, so the pointer stays valid while the request is awaited.
    auto reply = co_await connection.get("/api/v4/options/contracts", &params, "get_symbol_info", "Get Exchange Info");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_answer<models::SymbolInfoList>(*reply);
}

namespace {

// Every underlying's contracts, BTC's first, one request after the other: Gate.io lists option contracts by
// underlying only.
Task<models::SymbolInfoList> get_market_contracts(const Connection& connection) {
    models::SymbolInfoList joined;
    for (const std::string_view underlying : market.underlyings) {
        // "BTC_USDT" has its mark at 3 and splits into "BTC" and "USDT". Every configured
        // underlying needs the "_": without it both halves would be the whole text.
        const auto mark = underlying.find('_');
        std::optional<CurrencyPair> pair(
            CurrencyPair(std::string(underlying.substr(0, mark)), std::string(underlying.substr(mark + 1))));
        auto fetched = co_await get_symbol_info(connection, std::move(pair));
        // One failed underlying fails the whole list, and the contracts already gathered are
        // dropped; callers never get a partial list.
        if (!fetched) co_return std::unexpected(std::move(fetched.error()));
        joined.insert(joined.end(), std::make_move_iterator(fetched->begin()), std::make_move_iterator(fetched->end()));
    }
    co_return joined;
}

// Every underlying's contracts with their unified form (stored in the cache once every one converted).
Task<LoadedInstruments<models::SymbolInfoList>> load_contracts(const Connection& connection,
                                                               zq_core::domain::Cache& cache, const std::string& key) {
    auto joined = co_await get_market_contracts(connection);
    // Returning before the conversion leaves the cache as it was.
    if (!joined) co_return std::unexpected(std::move(joined.error()));
    const auto convert = [](const models::SymbolInfoList& list) { return models::to_unified_symbol_table(list); };
    co_return zq_core::client::rest::converted_and_stored(cache, key, std::move(*joined), convert);
}

}  // namespace

// Private, so callers get a client from create alone, with its contracts loaded.
Client::Client(OpenedMarket opened, std::uint64_t user_id)
    : Base(std::move(opened), &models::SymbolInfoResult::name), user_id_(user_id) {}

Task<Client> Client::create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                            std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                            zq_core::domain::SharedCache cache, ClientSettings settings,
                            std::optional<std::uint64_t> user_id) {
    AccountSetup account{std::move(api_key), std::move(api_secret), std::move(client_id),
                         recv_window,        environment,           std::move(settings)};
    // The cache is passed on without a move because the loader below captures it too.
    auto opened = open_connection(zq_core::client::rest::market_endpoint(market), cache, std::move(account));
    // Fetched anew on every construction, and so asked again for an option listed since (the cache is kept for it).
    const auto load = [cache](const Connection& connection, const std::string& key) {
        // load_contracts holds the cache by reference while it awaits its requests; the handle
        // captured here lives in create's frame until the load is done.
        return load_contracts(connection, *cache, key);
    };
    // The same loader goes in both places, so whichever load_market runs asks Gate.io for the
    // contracts.
    auto loaded = co_await zq_core::client::rest::load_market<models::SymbolInfoList>(std::move(opened), load, load);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));
    co_return Client(std::move(*loaded), user_id.value_or(0));
}

Task<models::SymbolInfoList> Client::fetch_symbol_info(std::optional<CurrencyPair> underlying,
                                                       std::optional<ExtraParams>) const {
    // Not a coroutine: it returns the inner task, which refers to this client's connection, so the
    // client must outlive that task. The result goes to the caller only; the client's own tables
    // stay as loaded.
    if (!underlying) return get_market_contracts(connection_);
    return get_symbol_info(connection_, std::move(underlying));
}

Result<SymbolInfoMap> Client::find_symbol_info(const std::optional<CurrencyPair>& symbol,
                                               const std::optional<ExtraParams>& extra_params) const {
    // Both answers come from the table loaded at creation, so an option listed later is found only
    // by a newly created client.
    if (!symbol) return unified_symbol_info_;
    // Extras that do not make up a contract name fail here, before the table is searched.
    auto name = models::option_contract_name(*symbol, extra_params);
    if (!name) return std::unexpected(std::move(name.error()));
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, *name);
}

Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(
    zq_core::domain::ReplaceOrderRequest) const {
    // Being a coroutine, it delivers the refusal as the awaited result, just as other operations
    // deliver their failures.
    co_return std::unexpected(GeneralError(platform::text::debug(exchange()) + " does not support replace_order"));
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> Client::get_order_book_snapshot(std::optional<CurrencyPair>,
                                                                                std::optional<ExtraParams>) const {
    // The arguments are unnamed because nothing reads them: the refusal is the same for any pair.
    co_return std::unexpected(
        GeneralError(platform::text::debug(exchange()) + " does not support get_order_book_snapshot"));
}

}  // namespace ri_vevizidav::gateio::option::rest
