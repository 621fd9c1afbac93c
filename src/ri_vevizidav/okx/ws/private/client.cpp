/*
 * Prepares what the shared opening routine needs for a private stream: the address, a callback
 * that makes the signing message builder and a callback that loads the market's symbols. Both
 * callbacks refer to the parameters of this coroutine, which stay alive because the routine is
 * awaited here.
 */
#include "ri_vevizidav/okx/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/okx/ws/private/message_builder.h"

namespace ri_vevizidav::okx::ws::private_ {

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::string api_passphrase, std::optional<std::string> client_id, zq_core::domain::Environment environment,
    zq_core::domain::SharedCache cache) {
    auto address = stream_address(environment, EndpointKind::WebsocketPrivate);
    // Copies the credentials, because the symbol load below still needs them.
    const auto builder_at = [&](const std::string&) {
        return std::make_shared<const MessageBuilderOkx>(environment, api_key, api_secret, api_passphrase,
                                                         market.api_type, EndpointKind::WebsocketPrivate);
    };
    // Moves the credentials and the cache away, so it can run only once and only after the builder
    // has been made.
    const auto load = [&] {
        return market.load_symbols(std::move(api_key), std::move(api_secret), std::move(api_passphrase), environment,
                                   std::move(cache));
    };
    co_return co_await open_client<Client>(market, std::move(settings), std::move(address), std::move(client_id),
                                           builder_at, std::nullopt, load);
}

}  // namespace ri_vevizidav::okx::ws::private_
