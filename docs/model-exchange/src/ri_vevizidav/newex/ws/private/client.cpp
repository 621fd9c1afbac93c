#include "ri_vevizidav/newex/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/newex/ws/private/message_builder.h"

namespace ri_vevizidav::newex::ws::private_ {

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
    std::string id = client_id.value_or(default_ws_client_id(market.api_type, EndpointKind::WebsocketPrivate));
    const auto builder_at = [&](const std::string& endpoint) {
        return std::make_shared<const MessageBuilderNewex>(api_key, api_secret, endpoint);
    };
    const auto load = [&] {
        return market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    };
    auto opened = co_await open_at(market, std::move(settings), private_stream_address(market, environment),
                                   std::move(id), builder_at, std::move(market_symbols), load);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

}  // namespace ri_vevizidav::newex::ws::private_
