#include "ri_vevizidav/bybit/ws/private/client.h"

#include "ri_vevizidav/bybit/ws/message_builder.h"

namespace ri_vevizidav::bybit::ws::private_ {

using zq_core::client::ws::WsExchangeClient;

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(const PrivateMarket& market,
                                                                      StreamSettings settings, std::string api_key,
                                                                      std::string api_secret,
                                                                      std::optional<std::string> client_id,
                                                                      zq_core::domain::Environment environment,
                                                                      zq_core::domain::SharedCache cache) {
    auto endpoint = private_stream_address(market.api_type, environment);
    if (!endpoint) co_return std::unexpected(WsError(std::move(endpoint.error())));
    std::string id =
        client_id ? std::move(*client_id) : default_ws_client_id(market.api_type, EndpointKind::WebsocketPrivate);

    auto config =
        std::move(settings).config(*endpoint, id,
                                   std::make_shared<const MessageBuilderBybit>(
                                       api_key, api_secret, *endpoint, std::string(market.message_builder_target)));
    auto connected = co_await WsExchangeClient::connect(std::move(config));
    if (!connected) co_return std::unexpected(WsError(std::move(connected.error())));

    // Released (and with it the connection) when loading fails.
    std::shared_ptr<WsExchangeClient> ws_client = std::move(*connected);
    auto symbols =
        co_await market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    if (!symbols) co_return std::unexpected(WsError(std::move(symbols.error())));
    co_return Client(market, std::move(id), std::move(ws_client), std::move(*endpoint),
                     std::make_shared<const models::SymbolInfoMap>(std::move(*symbols)));
}

}  // namespace ri_vevizidav::bybit::ws::private_
