// The Gate.io arms (gateio_arms.h): the market clients behind the unified interface, the private clients behind
// the listener interfaces. The only file of the factories that includes Gate.io's headers.

#include "ri_vevizidav/client/gateio_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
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

// The rows are pointers, so `entry_of` answers nullptr for a market without a row, and
// `create_listener` turns that into a refusal before it opens a client. Spot and spot-margin have
// no row: a listener call with GateIoSpot ends in "... has no Gate.io private stream". The table
// stays at namespace scope because `create_listener` is a coroutine that holds it by reference.
constexpr MarketEntry<const gateio_private::PrivateMarket*> gateio_private_markets[] = {
    {exchanges::GateIoLinear, &gateio_private::linear_private},
    {exchanges::GateIoInverse, &gateio_private::inverse_private},
    {exchanges::GateIoOption, &gateio_private::option_private},
};

// Each instantiation of `create_with_key` has the one `RestArm` signature, which is what lets
// clients of different types share a table. Unlike the private table above, this one also has rows
// for spot and spot-margin.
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
    // This is no coroutine itself: it hands back the awaitable of `create_listener`, which takes
    // `args` by value and so keeps the credentials and settings alive while the client opens.
    return create_listener<GateIoPositionListener, UnifiedPositionListener, &open_with_key<gateio_private::Client>>(
        gateio_private_markets, "Gate.io private stream", std::move(args));
}

ListenerResult<UnifiedWalletListener> create_gateio_wallet_listener(ListenerArgs args) {
    // The lookup uses the same table as positions, so inverse and option would pass it too. What
    // keeps wallets to GateIoLinear is `wallet_arm` in listener_factory.cpp, and a wider wallet
    // support has to start there.
    return create_listener<GateIoWalletListener, UnifiedWalletListener, &open_with_key<gateio_private::Client>>(
        gateio_private_markets, "Gate.io private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
