#include "ri_vevizidav/bybit/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/bybit/ws/private/message_builder.h"

namespace ri_vevizidav::bybit::ws::private_ {

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    StreamRules rules, std::optional<models::SymbolInfoMap> market_symbols) {
    auto endpoint = private_stream_address(market.api_type, environment);
    if (!endpoint) co_return std::unexpected(WsError(std::move(endpoint.error())));
    std::string id =
        client_id ? std::move(*client_id) : default_ws_client_id(market.api_type, EndpointKind::WebsocketPrivate);

    auto builder = std::make_shared<const MessageBuilderBybit>(
        api_key, api_secret, *endpoint, std::string(market.message_builder_target), MillisClock(), rules);
    auto config = std::move(settings).config(std::move(*endpoint), std::move(id), std::move(builder));
    auto opening =
        market_symbols
            ? open(market, std::move(config), std::move(*market_symbols))
            : open(market, std::move(config),
                   market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache)));
    auto opened = co_await std::move(opening);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

}  // namespace ri_vevizidav::bybit::ws::private_
