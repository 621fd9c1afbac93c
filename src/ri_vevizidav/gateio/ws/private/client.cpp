#include "ri_vevizidav/gateio/ws/private/client.h"

#include "ri_vevizidav/gateio/ws/private/message_builder.h"

namespace ri_vevizidav::gateio::ws::private_ {

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(const PrivateMarket& market,
                                                                      StreamSettings settings, std::string api_key,
                                                                      std::string api_secret,
                                                                      std::optional<std::string> client_id,
                                                                      zq_core::domain::Environment environment,
                                                                      zq_core::domain::SharedCache cache) {
    auto loaded = std::make_shared<LoadedMarket>();
    auto address = stream_address(market, environment);
    std::string id = client_id.value_or(default_ws_client_id(market.api_type, EndpointKind::WebsocketPrivate));
    const auto builder_at = [&](const std::string& endpoint) {
        return std::make_shared<const MessageBuilderGateIo>(market, api_key, api_secret, endpoint);
    };
    const auto load = [&] {
        return market.load(std::move(api_key), std::move(api_secret), environment, std::move(cache), loaded);
    };
    auto opened = co_await open_at(market, std::move(settings), std::move(address), std::move(id), builder_at,
                                   std::nullopt, load);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    std::shared_ptr<const MarketRest> rest = loaded->rest;
    auto fetch_again = [rest]() { return rest->contract_multipliers(); };
    auto multipliers = std::make_shared<Client::Multipliers>(std::move(loaded->multipliers), std::move(fetch_again),
                                                             std::string(market.unified_position_target));
    co_return Client(std::move(*opened), std::move(rest), std::move(multipliers));
}

}  // namespace ri_vevizidav::gateio::ws::private_
