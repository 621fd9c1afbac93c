#pragma once

// A market client made from an account alone, the one construction the factory's arms and the private streams'
// symbol loaders share: the key and secret (and the passphrase, for the clients whose `create` takes one first), the
// environment and the shared cache, the client's own id unless one is given, its own receive window, and the
// exchange's settings when the caller has them (else the client's defaults).
//
//     auto client = co_await client_with_key<linear::rest::Client>(key, secret, environment, cache);
//     .load_symbols = &symbols_with_key<linear::rest::Client>,   // a private-stream row (ws/private/market.cpp)
//
// A private stream's loader (`symbols_with_key`, `symbols_with_passphrase`) keeps the client it reads the table with:
// the stream asks it for an instrument listed since (symbols_listing.h).
//
// The two forms of `create` are the kit's (market_client_base.h): (key, secret, environment, client id, receive
// window, cache, settings) and (cache, key, secret, passphrase, client id, environment, settings).

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

template <class Client>
using AccountClient = boost::asio::awaitable<std::expected<Client, domain::GeneralError>>;

// `settings`: none, or the exchange's settings (of the kit's shape) that `Client::create` takes last.
template <class Client, class... Settings>
AccountClient<Client> client_with_key(std::string api_key, std::string api_secret, domain::Environment environment,
                                      domain::SharedCache cache, std::optional<std::string> client_id = std::nullopt,
                                      Settings... settings) {
    std::optional<std::uint64_t> no_recv_window;
    co_return co_await Client::create(std::move(api_key), std::move(api_secret), environment, std::move(client_id),
                                      no_recv_window, std::move(cache), std::move(settings)...);
}

template <class Client, class... Settings>
AccountClient<Client> client_with_passphrase(std::string api_key, std::string api_secret, std::string api_passphrase,
                                             domain::Environment environment, domain::SharedCache cache,
                                             std::optional<std::string> client_id = std::nullopt,
                                             Settings... settings) {
    co_return co_await Client::create(std::move(cache), std::move(api_key), std::move(api_secret),
                                      std::move(api_passphrase), std::move(client_id), environment,
                                      std::move(settings)...);
}

// The table of a name through `client`, which the caller's listing keeps alive for as long as it is held.
template <class Client>
boost::asio::awaitable<ListedSymbols> listed_through(std::shared_ptr<const Client> client, std::string name) {
    co_return co_await client->symbols_listing(std::move(name));
}

// The market's whole unified table, through a client made for it alone (`making`), and the listing of a name the
// table lacks through that client (its list asked again once, at most once a minute: market_client_base.h), which
// the listing keeps.
template <class Client>
boost::asio::awaitable<std::expected<ListedTable, domain::GeneralError>> symbols_of(AccountClient<Client> making) {
    auto client = co_await std::move(making);
    if (!client) co_return std::unexpected(std::move(client.error()));
    auto shared = std::make_shared<const Client>(std::move(*client));
    auto table = shared->find_symbol_info(std::nullopt);
    if (!table) co_return std::unexpected(std::move(table.error()));
    SymbolsListing listing = [shared](std::string name) { return listed_through(shared, std::move(name)); };
    co_return ListedTable{std::move(*table), std::move(listing)};
}

template <class Client>
boost::asio::awaitable<std::expected<ListedTable, domain::GeneralError>> symbols_with_key(
    std::string api_key, std::string api_secret, domain::Environment environment, domain::SharedCache cache) {
    auto making = client_with_key<Client>(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    return symbols_of<Client>(std::move(making));
}

template <class Client>
boost::asio::awaitable<std::expected<ListedTable, domain::GeneralError>> symbols_with_passphrase(
    std::string api_key, std::string api_secret, std::string api_passphrase, domain::Environment environment,
    domain::SharedCache cache) {
    auto making = client_with_passphrase<Client>(std::move(api_key), std::move(api_secret), std::move(api_passphrase),
                                                 environment, std::move(cache));
    return symbols_of<Client>(std::move(making));
}

}  // namespace zq_core::client::rest
