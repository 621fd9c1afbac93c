/*
 * Opens one market's private stream around a single message builder. A first token request yields
 * the endpoint shown to users, then the shared opening routine gets three callbacks: the builder,
 * the symbol loading and the making of the client. Loading and making meet in one heap-held set,
 * `elsewhere`, which the loading fills and the finished client keeps.
 */
#include "ri_vevizidav/kucoin/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/kucoin/ws/private/message_builder.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

// The market's rules and their listing, with the contracts whose positions are passed over put into `elsewhere` on
// the way.
platform::async::Awaitable<std::expected<zq_core::client::rest::ListedTable, zq_core::domain::GeneralError>> rules_of(
    boost::asio::awaitable<std::expected<StreamSymbols, zq_core::domain::GeneralError>> loading,
    std::shared_ptr<std::unordered_set<std::string>> elsewhere) {
    // Nothing of the loading has run until this await, and an awaitable can only be moved, so it
    // is consumed here.
    auto loaded = co_await std::move(loading);
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));
    *elsewhere = std::move(loaded->elsewhere);
    co_return zq_core::client::rest::ListedTable{std::move(loaded->rules), std::move(loaded->listing)};
}

}  // namespace

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::string api_passphrase, std::optional<std::string> client_id, zq_core::domain::Environment environment,
    zq_core::domain::SharedCache cache, zq_core::client::rest::ExchangeClientSettings token_requests) {
    // The credentials are copied here, not moved, because `load` below still needs them for the
    // market's REST client.
    auto builder =
        std::make_shared<const MessageBuilderKucoin>(api_key, api_secret, api_passphrase, market.api_type, environment,
                                                     EndpointKind::WebsocketPrivate, std::move(token_requests));
    // Only the endpoint of this answer is used below; its token and connect id are dropped with
    // it.
    auto address = co_await builder->fetch_address();
    if (!address) co_return std::unexpected(WsError::initial_base_url(std::move(address.error())));

    const auto builder_at = [&](const std::string&) { return builder; };
    auto elsewhere = std::make_shared<std::unordered_set<std::string>>();
    // Moves the credentials and the cache out of this coroutine's frame, so it can run once only.
    // The references it captures stay valid because the opening is awaited in the same frame.
    const auto load = [&] {
        return rules_of(market.load_symbols(std::move(api_key), std::move(api_secret), std::move(api_passphrase),
                                            environment, std::move(cache)),
                        elsewhere);
    };
    // Gives up this frame's pointer to the set, so it has to run after `load`, which copies that
    // pointer and writes through it.
    const auto make = [&](PrivateClient opened) { return Client(std::move(opened), std::move(elsewhere)); };
    co_return co_await open_client<Client>(market, std::move(settings), std::move(address->endpoint),
                                           std::move(client_id), builder_at, std::nullopt, load, make);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
