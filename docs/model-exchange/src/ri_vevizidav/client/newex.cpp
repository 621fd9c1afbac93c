// The Newex arms (newex_arms.h): its market client behind the unified interface, its private client behind the
// order and position listener interfaces. The only file of the factories that includes Newex's headers; the
// exchange's own are its tables of markets.

#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/client/newex_arms.h"
#include "ri_vevizidav/newex/linear/rest/client.h"
#include "ri_vevizidav/newex/ws/private/order_listener.h"
#include "ri_vevizidav/newex/ws/private/unified_listener.h"
#include "zq_core/domain/exchanges/newex.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;
namespace newex_private = newex::ws::private_;

using NewexPositionListener = PositionListenerAdapter<newex_private::Client, &newex_private::start_position_stream>;
using NewexOrderListener = OrderStreamListener<newex_private::order_stream>;

constexpr MarketEntry<RestArm> newex_rest_arms[] = {
    {exchanges::NewexLinear, &create_with_key<newex::linear::rest::Client>},
};

constexpr MarketEntry<const newex_private::PrivateMarket*> newex_private_markets[] = {
    {exchanges::NewexLinear, &newex_private::linear_private},
};

}  // namespace

RestResult create_newex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                    zq_core::domain::SharedCache cache,
                                    zq_core::client::rest::MarketClientSettings settings) {
    return create_market(newex_rest_arms, "Newex", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedOrderUpdateListener> create_newex_order_update_listener(ListenerArgs args) {
    return create_listener<NewexOrderListener, UnifiedOrderUpdateListener,
                           &open_order_stream_with_key<newex_private::order_stream>>(
        newex_private_markets, "Newex private stream", std::move(args));
}

ListenerResult<UnifiedPositionListener> create_newex_position_listener(ListenerArgs args) {
    return create_listener<NewexPositionListener, UnifiedPositionListener, &open_with_key<newex_private::Client>>(
        newex_private_markets, "Newex private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
