#pragma once

// The one construction path of every exchange market client: its connection (steps 1 to 6), then its instruments:
//
// 1. a malformed KESTRELON_ENDPOINT_OVERRIDES refuses the client (it would send the requests to the real
//    exchange), with the setting's error;
// 2. the endpoint table's REST host of the environment; an environment the exchange does not serve is refused
//    with the table's text, even when the settings name a host;
// 3. the instrument list's cache key (endpoint_table.h: the exchange's key form and the market's suffix);
// 4. no cache: "No cache given for the symbol info";
// 5. the client id: the given one, or the market's default (endpoint_table.h);
// 6. the error handler (`ExchangeErrorHandler(false, client_id, exchange, refusal_codes)`: the market's own refusal
//    codes, when its row names them), the headers builder the exchange made, the REST client, and the host: the
//    settings' `rest_host` when given, else the table's.
//
// Each check refuses before anything is sent. An exchange that refuses more (OKX: Testnet, whose REST host
// exists) checks that first; one that keeps secret material beside its builder (Binance: the query-signing key)
// makes it before, as it makes the builder.
//
//     const MarketEndpoint<ApiType> endpoint{ApiType::LinearV5, exchanges::BybitLinear, "symbol_info",
//                                            {.target = log_target}};
//     auto opened = open_connection<RestClient>(endpoint, environment, client_id, cache, std::move(builder),
//                                               std::move(settings));
//     // opened->connection (market_connection.h), opened->client_id, opened->cache_key
//
// An exchange names only its signer and what its connection adds to the kit's: `open_market_connection` takes the
// endpoint from the market's row (`market_endpoint`) and makes the exchange's connection of the opened one
// (`Connection(row, connection)`, or the exchange's `make`):
//
//     return open_market_connection<Connection>(market, HeadersBuilderGmex(std::move(api_key)), environment,
//                                               std::move(client_id), cache, std::move(settings));
//
// 7. the instruments, on the exchange's connection made of the opened one (load_market below); when they cannot be
//    loaded, the connection is closed (its thread joined) before the failure is returned:
//
//     auto market = co_await load_market<models::InstrumentList>(std::move(opened), load);
//     // market->connection, market->client_id, market->instruments (instrument_cache.h)

#include <concepts>
#include <cstddef>
#include <functional>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

// What names one market to the construction path.
template <class Api>
struct MarketEndpoint {
    Api api_type;
    domain::Exchange exchange;      // for the error handler
    std::string_view cache_suffix;  // the instrument list's cache key ends in it
    RawResponseLog raw_log;
    // The market's own refusal codes, for a hook shared with markets of other venues (none: the hook's own).
    const RefusalCodes* refusal_codes = nullptr;
};

// What the construction path reads of a market's row: its API type (with its endpoint table), its Exchange value,
// the target of its raw answers and the suffix of its instrument list's cache key; a row that logs some answers
// at INFO names them in `loud_answers`, one with refusal codes of its own names them in `refusal_codes`.
template <class Row>
concept MarketRow = requires(const Row& row) {
    requires HasEndpointTable<std::remove_cvref_t<decltype(row.api_type)>>;
    { row.exchange } -> std::convertible_to<domain::Exchange>;
    { row.log_target } -> std::convertible_to<std::string_view>;
    { row.cache_suffix } -> std::convertible_to<std::string_view>;
};

template <MarketRow Row>
MarketEndpoint<std::remove_cvref_t<decltype(Row::api_type)>> market_endpoint(const Row& row) {
    RawResponseLog log{.target = row.log_target};
    if constexpr (requires { row.loud_answers; }) log.at_info = row.loud_answers;
    const RefusalCodes* refusal_codes = nullptr;
    if constexpr (requires { row.refusal_codes; }) refusal_codes = row.refusal_codes;
    return {row.api_type, row.exchange, row.cache_suffix, log, refusal_codes};
}

// What the construction path opened: the connection (the kit's MarketConnection, or the exchange's connection made
// of it), the client id and the instrument list's cache key.
template <class Connection>
struct OpenedConnection {
    Connection connection;
    std::string client_id;
    std::string cache_key;
};

// How a market's instrument list is asked again on its connection, for an instrument listed since the client was
// built (its name: a list asked by family asks that of the name too, OKX's options): fetched anew, converted and
// stored in the cache as the construction stores it.
template <class Connection, class Info>
using RefetchInstruments =
    std::function<boost::asio::awaitable<std::expected<LoadedInstruments<Info>, domain::GeneralError>>(
        const Connection&, const std::string& name)>;

// What a market client is built from: its connection, its id, its instruments (instrument_cache.h) and how they are
// asked again (none: they are not, the client keeps what it was built with).
template <class Connection, class Info>
struct OpenedMarket {
    Connection connection;
    std::string client_id;
    LoadedInstruments<Info> instruments;
    RefetchInstruments<Connection, Info> refetch = {};
};

namespace detail {

// Steps 1 to 5, in their order, on the looked-up host and key.
struct ConnectionPlan {
    std::string base_url;
    std::string client_id;
    std::string cache_key;
};
std::expected<ConnectionPlan, domain::GeneralError> plan_connection(
    const HostLookup& host, std::expected<std::string, domain::GeneralError> cache_key,
    const domain::SharedCache& cache, std::optional<std::string> client_id, std::string default_id,
    std::optional<std::string> rest_host);

}  // namespace detail

template <class Rest, HasEndpointTable Api>
std::expected<OpenedConnection<MarketConnection<Rest>>, domain::GeneralError> open_connection(
    const MarketEndpoint<Api>& market, domain::Environment environment, std::optional<std::string> client_id,
    const domain::SharedCache& cache, typename Rest::headers_builder_type builder, MarketClientSettings settings) {
    auto plan = detail::plan_connection(
        EndpointTable<Api>::url(market.api_type, environment, EndpointKind::Rest),
        symbol_info_cache_key(market.api_type, environment, EndpointKind::Rest, market.cache_suffix), cache,
        std::move(client_id), default_client_id(market.api_type), std::move(settings.rest_host));
    if (!plan) return std::unexpected(std::move(plan.error()));
    typename Rest::error_handler_type handler(false, plan->client_id, market.exchange, market.refusal_codes);
    Rest rest_client(std::move(handler), std::move(builder), std::move(settings.rest));
    return OpenedConnection<MarketConnection<Rest>>{
        MarketConnection<Rest>(std::move(rest_client), std::move(plan->base_url), market.raw_log),
        std::move(plan->client_id), std::move(plan->cache_key)};
}

// Steps 1 to 6 for the market `endpoint`, signed by `builder`, and the exchange's connection `make(connection)`
// made of the kit's.
template <class Connection, HasEndpointTable Api, class Make>
std::expected<OpenedConnection<Connection>, domain::GeneralError> open_market_connection(
    const MarketEndpoint<Api>& endpoint, typename Connection::rest_type::headers_builder_type builder,
    domain::Environment environment, std::optional<std::string> client_id, const domain::SharedCache& cache,
    MarketClientSettings settings, Make make) {
    auto opened = open_connection<typename Connection::rest_type>(endpoint, environment, std::move(client_id), cache,
                                                                  std::move(builder), std::move(settings));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return OpenedConnection<Connection>{make(std::move(opened->connection)), std::move(opened->client_id),
                                        std::move(opened->cache_key)};
}

// The same for the market of `row`, the exchange's connection being `make(connection)` or `Connection(row,
// connection)`.
template <class Connection, MarketRow Row, class Make>
std::expected<OpenedConnection<Connection>, domain::GeneralError> open_market_connection(
    const Row& row, typename Connection::rest_type::headers_builder_type builder, domain::Environment environment,
    std::optional<std::string> client_id, const domain::SharedCache& cache, MarketClientSettings settings, Make make) {
    return open_market_connection<Connection>(market_endpoint(row), std::move(builder), environment,
                                              std::move(client_id), cache, std::move(settings), std::move(make));
}
template <class Connection, MarketRow Row>
std::expected<OpenedConnection<Connection>, domain::GeneralError> open_market_connection(
    const Row& row, typename Connection::rest_type::headers_builder_type builder, domain::Environment environment,
    std::optional<std::string> client_id, const domain::SharedCache& cache, MarketClientSettings settings) {
    const auto make = [&row](MarketConnection<typename Connection::rest_type> connection) {
        return Connection(row, std::move(connection));
    };
    return open_market_connection<Connection>(row, std::move(builder), environment, std::move(client_id), cache,
                                              std::move(settings), make);
}

// Step 7, after the exchange's own connection is made of the opened one: the market's instruments, loaded by
// `load(const Connection&, const std::string& cache_key)` (the exchange's loading through instrument_cache.h). With
// `refetch` of the same form (one that fetches anew, kept by the client, so it holds no reference to the caller's
// locals; it may take the name asked for after the key), the client asks for its list again for an instrument listed
// since (market_client_base.h).
template <class Info, class Connection, class Load, class Refetch = std::nullptr_t>
boost::asio::awaitable<std::expected<OpenedMarket<Connection, Info>, domain::GeneralError>> load_market(
    std::expected<OpenedConnection<Connection>, domain::GeneralError> opened, Load load, Refetch refetch = nullptr) {
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    const Connection& connection = opened->connection;
    const std::string& cache_key = opened->cache_key;
    auto instruments = co_await load(connection, cache_key);
    if (!instruments) {
        // No client is built: its connection and thread go before the failure is told.
        co_await connection.rest_client().close();
        co_return std::unexpected(std::move(instruments.error()));
    }
    RefetchInstruments<Connection, Info> again;
    if constexpr (!std::is_same_v<Refetch, std::nullptr_t>) {
        again = [refetch = std::move(refetch), key = cache_key](const Connection& connection, const std::string& name) {
            if constexpr (std::is_invocable_v<const Refetch&, const Connection&, const std::string&,
                                              const std::string&>) {
                return refetch(connection, key, name);
            } else {
                return refetch(connection, key);
            }
        };
    }
    co_return OpenedMarket<Connection, Info>{std::move(opened->connection), std::move(opened->client_id),
                                             std::move(*instruments), std::move(again)};
}

namespace detail {

// The list fetched anew by `fetch(connection, name)` (`fetch(connection)` for a list that asks the same whatever the
// name) and converted by `convert`, stored under `key` once it converted.
template <class Info, class Connection, class Convert, class Fetch>
boost::asio::awaitable<std::expected<LoadedInstruments<Info>, domain::GeneralError>> fetched_and_stored(
    const Connection& connection, domain::SharedCache cache, std::string key, Convert convert, Fetch fetch,
    std::string name) {
    auto fetching = [&] {
        if constexpr (std::is_invocable_v<const Fetch&, const Connection&, const std::string&>) {
            return fetch(connection, name);
        } else {
            return fetch(connection);
        }
    };
    auto fetched = co_await fetching();
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    co_return converted_and_stored(*cache, key, std::move(*fetched), convert);
}

}  // namespace detail

// Step 7 through the shared cache (instrument_cache.h), the loading of most markets: the instruments cached under
// the connection's key when they read, else `fetch(connection)` (stored once `convert` passed); `log_target` and
// `unconvertible` as load_instruments takes them.
//
//     const auto fetch = [](const Connection& connection) { return get_symbol_info(connection); };
//     co_return co_await load_cached_market<models::MarketList>(std::move(opened), cache, &models::to_unified,
//                                                               fetch, market.log_target, UnconvertibleCache::Fails);
//
// The client asks for its list again (fetched, converted and stored anew) for an instrument listed since it was built:
// `convert` and `fetch` are kept for that, so they hold no reference to the caller's locals; a `fetch` that also takes
// the name asked for (`fetch(connection, name)`, the construction's with an empty one) fetches what lists it.
template <class Info, class Connection, class Convert, class Fetch>
boost::asio::awaitable<std::expected<OpenedMarket<Connection, Info>, domain::GeneralError>> load_cached_market(
    std::expected<OpenedConnection<Connection>, domain::GeneralError> opened, domain::SharedCache cache,
    Convert convert, Fetch fetch, std::string_view log_target, UnconvertibleCache unconvertible) {
    const auto load = [&](const Connection& connection, const std::string& key) {
        const auto fetch_list = [&fetch, &connection] {
            if constexpr (std::is_invocable_v<const Fetch&, const Connection&, const std::string&>) {
                static const std::string no_name;  // the construction's list: the name's own part is none
                return fetch(connection, no_name);
            } else {
                return fetch(connection);
            }
        };
        return load_instruments<Info>(*cache, key, convert, fetch_list, log_target, unconvertible);
    };
    const auto refetch = [cache, convert, fetch](const Connection& connection, const std::string& key,
                                                 const std::string& name) {
        return detail::fetched_and_stored<Info>(connection, cache, key, convert, fetch, name);
    };
    co_return co_await load_market<Info>(std::move(opened), load, refetch);
}

}  // namespace zq_core::client::rest
