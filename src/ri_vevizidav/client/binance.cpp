// The Binance arms (exchange_arms.h): the market clients behind the unified interface, the user-data stream
// clients behind the position listener interface. The only file of the factories that includes Binance's headers.

#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spotmargin/rest/client.h"
#include "ri_vevizidav/binance/ws/private/unified_listener.h"
#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/market_arm.h"
#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace binance_private = binance::ws::private_;

using BinancePositionListener =
    PositionListenerAdapter<binance_private::Client, &binance_private::start_position_stream>;

constexpr MarketEntry<const binance_private::PrivateMarket*> binance_private_markets[] = {
    {exchanges::BinanceLinear, &binance_private::linear_private},
    {exchanges::BinanceInverse, &binance_private::inverse_private},
    {exchanges::BinanceOption, &binance_private::option_private},
};

constexpr MarketEntry<RestArm> binance_rest_arms[] = {
    {exchanges::BinanceLinear, &create_with_key<binance::linear::rest::Client>},
    {exchanges::BinanceInverse, &create_with_key<binance::inverse::rest::Client>},
    {exchanges::BinanceSpot, &create_with_key<binance::spot::rest::SpotClient>},
    {exchanges::BinanceSpotMargin, &create_with_key<binance::spotmargin::rest::Client>},
    {exchanges::BinanceOption, &create_with_key<binance::option::rest::Client>},
};

}  // namespace

RestResult create_binance_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings) {
    return create_market(binance_rest_arms, "Binance", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_binance_position_listener(ListenerArgs args) {
    const auto* market = entry_of(binance_private_markets, args.credentials.exchange());
    if (market == nullptr) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no Binance user-data stream")));
    }
    binance_private::StreamSettings settings{
        {args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}}};
    auto key = args.credentials.api_key();
    auto secret = args.credentials.api_secret();
    const auto environment = args.credentials.environment();
    auto client =
        co_await binance_private::Client::create(*market, std::move(settings), std::move(key), std::move(secret),
                                                 std::move(args.client_id), environment, std::move(args.cache));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<BinancePositionListener>(std::move(*client));
}

}  // namespace ri_vevizidav::client
