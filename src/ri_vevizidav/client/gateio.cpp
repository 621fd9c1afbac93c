// The Gate.io arms (exchange_arms.h): the market clients behind the unified interface, the private clients behind
// the listener interfaces. The only file of the factories that includes Gate.io's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/gateio/inverse/rest/client.h"
#include "ri_vevizidav/gateio/linear/rest/client.h"
#include "ri_vevizidav/gateio/option/rest/client.h"
#include "ri_vevizidav/gateio/spot/rest/client.h"
#include "ri_vevizidav/gateio/spotmargin/rest/client.h"
#include "ri_vevizidav/gateio/ws/private/unified_listener.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace gateio_private = gateio::ws::private_;

using GateIoPositionListener = PositionListenerAdapter<gateio_private::Client, &gateio_private::start_position_stream>;
using GateIoWalletListener = WalletListenerAdapter<gateio_private::Client, &gateio_private::start_wallet_stream>;

constexpr MarketEntry<const gateio_private::PrivateMarket*> gateio_private_markets[] = {
    {exchanges::GateIoLinear, &gateio_private::linear_private},
    {exchanges::GateIoInverse, &gateio_private::inverse_private},
    {exchanges::GateIoOption, &gateio_private::option_private},
};

template <class Listener, class Interface>
ListenerResult<Interface> create_listener(ListenerArgs args) {
    const auto* market = entry_of(gateio_private_markets, args.credentials.exchange());
    if (market == nullptr) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no Gate.io private stream")));
    }
    gateio_private::StreamSettings settings{
        args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}};
    auto key = args.credentials.api_key();
    auto secret = args.credentials.api_secret();
    const auto environment = args.credentials.environment();
    auto client =
        co_await gateio_private::Client::create(*market, std::move(settings), std::move(key), std::move(secret),
                                                std::move(args.client_id), environment, std::move(args.cache));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<Listener>(std::move(*client));
}

constexpr MarketEntry<RestArm> gateio_rest_arms[] = {
    {exchanges::GateIoLinear, &create_with_key<gateio::linear::rest::Client>},
    {exchanges::GateIoSpot, &create_with_key<gateio::spot::rest::Client>},
    {exchanges::GateIoSpotMargin, &create_with_key<gateio::spotmargin::rest::Client>},
    {exchanges::GateIoInverse, &create_with_key<gateio::inverse::rest::Client>},
    {exchanges::GateIoOption, &create_with_key<gateio::option::rest::Client>},
};

}  // namespace

RestResult create_gateio_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    return create_market(gateio_rest_arms, "Gate.io", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_gateio_position_listener(ListenerArgs args) {
    return create_listener<GateIoPositionListener, UnifiedPositionListener>(std::move(args));
}

ListenerResult<UnifiedWalletListener> create_gateio_wallet_listener(ListenerArgs args) {
    return create_listener<GateIoWalletListener, UnifiedWalletListener>(std::move(args));
}

}  // namespace ri_vevizidav::client
