// The Binance arms (binance_arms.h): the market clients behind the unified interface, the user-data stream
// clients behind the position listener interface. The only file of the factories that includes Binance's headers.

#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spotmargin/rest/client.h"
#include "ri_vevizidav/binance/ws/private/unified_listener.h"
#include "ri_vevizidav/client/binance_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "zq_core/domain/exchanges/binance.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace binance_private = binance::ws::private_;

using BinancePositionListener =
    PositionListenerAdapter<binance_private::Client, &binance_private::start_position_stream>;

// The markets that have a user-data stream here. BinanceSpot and BinanceSpotMargin have a REST row
// below but none in this table. Rows hold the addresses of namespace-scope market objects, so a
// market picked from here outlives the clients opened on it.
constexpr MarketEntry<const binance_private::PrivateMarket*> binance_private_markets[] = {
    {exchanges::BinanceLinear, &binance_private::linear_private},
    {exchanges::BinanceInverse, &binance_private::inverse_private},
    {exchanges::BinanceOption, &binance_private::option_private},
};

// Each row instantiates create_with_key for one client type, and all the instantiations share the
// RestArm signature, which lets unrelated client classes sit in one table. Credentials of
// BinanceSpot, for example, lead to the SpotClient row. A new market needs its header included
// above and a row here.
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
    // Not a coroutine: the awaitable of create_market is handed back as it is. The arguments were
    // taken by value and are not used again, so they are moved on.
    return create_market(binance_rest_arms, "Binance", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_binance_position_listener(ListenerArgs args) {
    // The adapter and the opener must name the same client type, as the opened client is what the
    // adapter holds. The opener is also told Binance's own StreamSettings.
    return create_listener<BinancePositionListener, UnifiedPositionListener,
                           &open_with_key<binance_private::Client, binance_private::StreamSettings>>(
        binance_private_markets, "Binance user-data stream", std::move(args));
}

}  // namespace ri_vevizidav::client
