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
    const auto builder_at = [&](const std::string& endpoint) {
        return std::make_shared<const MessageBuilderGateIo>(market, api_key, api_secret, endpoint);
    };
    const auto load = [&] {
        return market.load(std::move(api_key), std::move(api_secret), environment, std::move(cache), loaded);
    };
    // The market's REST client and contract multipliers, which the load left beside the symbols.
    const auto make = [&](PrivateClient opened) {
        std::shared_ptr<const MarketRest> rest = loaded->rest;
        auto fetch_again = [rest]() { return rest->contract_multipliers(); };
        auto multipliers = std::make_shared<Client::Multipliers>(std::move(loaded->multipliers), std::move(fetch_again),
                                                                 std::string(market.unified_position_target));
        return Client(std::move(opened), std::move(rest), std::move(multipliers));
    };
    co_return co_await open_client<Client>(market, std::move(settings), std::move(address), std::move(client_id),
                                           builder_at, std::nullopt, load, make);
}

}  // namespace ri_vevizidav::gateio::ws::private_
