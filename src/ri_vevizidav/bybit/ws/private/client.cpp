#include "ri_vevizidav/bybit/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/bybit/ws/private/message_builder.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

boost::asio::awaitable<std::expected<models::SymbolInfoMap, zq_core::domain::GeneralError>> given(
    models::SymbolInfoMap symbols) {
    co_return symbols;
}

}  // namespace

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
    auto load_symbols =
        market_symbols ? given(std::move(*market_symbols))
                       : market.load_symbols(std::move(api_key), std::move(api_secret), environment, std::move(cache));
    auto opened = co_await open(market, std::move(config), std::move(load_symbols));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    co_return Client(std::move(*opened));
}

}  // namespace ri_vevizidav::bybit::ws::private_
