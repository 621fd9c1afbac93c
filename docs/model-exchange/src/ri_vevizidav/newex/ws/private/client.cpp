// Newex's stream address, builder and symbol load, opened by the kit (client.h).

#include "ri_vevizidav/newex/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/newex/ws/private/message_builder.h"

namespace ri_vevizidav::newex::ws::private_ {

// Prepares what the kit needs to open the private stream: the address, a callback that makes a
// message builder for an endpoint, and a callback that loads the symbols. An address error is not
// checked in create but handed to open_client as it stands.
std::expected<std::string, zq_core::domain::GeneralError> private_stream_address(
    const PrivateMarket& market, zq_core::domain::Environment environment) {
    auto host = get_url(market.api_type, environment, EndpointKind::WebsocketPrivate);
    if (!host) return std::unexpected(std::move(host.error()));
    return "wss://" + std::string(*host);
}

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    std::optional<SymbolInfoMap> market_symbols) {
    // Both callbacks capture by reference, which holds because the coroutine's frame keeps the
    // parameters until open_client has finished. This one copies the key and secret, so it can be
    // called again.
    const auto builder_at = [&](const std::string& endpoint) {
        return std::make_shared<const MessageBuilderNewex>(api_key, api_secret, endpoint);
    };
    // Moves the key, secret and cache out of the frame, so it can serve one call only, and any
    // builder must be made before it runs.
    const auto load = [&] {
        return market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    };
    co_return co_await open_client<Client>(market, std::move(settings), private_stream_address(market, environment),
                                           std::move(client_id), builder_at, std::move(market_symbols), load);
}

}  // namespace ri_vevizidav::newex::ws::private_
