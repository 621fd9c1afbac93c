// The Bybit arms (bybit_arms.h): the market clients behind the unified interface, the private clients behind
// the listener interfaces. The only file of the factories that includes Bybit's headers.

#include "ri_vevizidav/bybit/copy_trade/rest/client.h"
#include "ri_vevizidav/bybit/inverse/rest/client.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/bybit/option/rest/client.h"
#include "ri_vevizidav/bybit/spot/rest/client.h"
#include "ri_vevizidav/bybit/spotmargin/rest/client.h"
#include "ri_vevizidav/bybit/ws/private/order_listener.h"
#include "ri_vevizidav/bybit/ws/private/unified_listener.h"
#include "ri_vevizidav/client/bybit_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace bybit_private = bybit::ws::private_;

using BybitPositionListener = PositionListenerAdapter<bybit_private::Client, &bybit_private::start_position_stream>;
using BybitWalletListener = WalletListenerAdapter<bybit_private::Client, &bybit_private::start_wallet_stream>;
using BybitOrderListener = OrderStreamListener<bybit_private::order_stream>;

// Shared by the position, wallet and order listeners below, so a row added here opens all three to
// its market. BybitSpotMargin and BybitCopyTrade have REST rows but none here. The rows point to
// namespace-scope objects and copy nothing.
constexpr MarketEntry<const bybit_private::PrivateMarket*> bybit_private_markets[] = {
    {exchanges::BybitSpot, &bybit_private::spot_private},
    {exchanges::BybitLinear, &bybit_private::linear_private},
    {exchanges::BybitInverse, &bybit_private::inverse_private},
    {exchanges::BybitOption, &bybit_private::option_private},
};

// Every market's client is created through the same RestArm signature, so the table can hold them
// side by side: credentials of BybitOption lead to the option client's row. A market added needs
// its header above and a row here.
constexpr MarketEntry<RestArm> bybit_rest_arms[] = {
    {exchanges::BybitLinear, &create_with_key<bybit::linear::rest::Client>},
    {exchanges::BybitInverse, &create_with_key<bybit::inverse::rest::Client>},
    {exchanges::BybitOption, &create_with_key<bybit::option::rest::Client>},
    {exchanges::BybitSpot, &create_with_key<bybit::spot::rest::Client>},
    {exchanges::BybitSpotMargin, &create_with_key<bybit::spotmargin::rest::Client>},
    {exchanges::BybitCopyTrade, &create_with_key<bybit::copy_trade::rest::Client>},
};

}  // namespace

RestResult create_bybit_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                    zq_core::domain::SharedCache cache,
                                    zq_core::client::rest::MarketClientSettings settings) {
    // The name passed beside the table is for the texts; the choice of client rests on the table
    // and the credentials.
    return create_market(bybit_rest_arms, "Bybit", std::move(credentials), std::move(cache), std::move(settings));
}

// Position and wallet listeners are opened alike, by open_with_key on the same client type, and
// differ in the adapter: this one is bound to start_position_stream, so the client's position
// topic feeds it.
ListenerResult<UnifiedPositionListener> create_bybit_position_listener(ListenerArgs args) {
    return create_listener<BybitPositionListener, UnifiedPositionListener, &open_with_key<bybit_private::Client>>(
        bybit_private_markets, "Bybit private stream", std::move(args));
}

ListenerResult<UnifiedWalletListener> create_bybit_wallet_listener(ListenerArgs args) {
    // The adapter bound to start_wallet_stream makes this the wallet listener. Each call goes
    // through the opener by itself, with its own args, so a position and a wallet listener made
    // here are separate requests for a client.
    return create_listener<BybitWalletListener, UnifiedWalletListener, &open_with_key<bybit_private::Client>>(
        bybit_private_markets, "Bybit private stream", std::move(args));
}

ListenerResult<UnifiedOrderUpdateListener> create_bybit_order_update_listener(ListenerArgs args) {
    // The order stream has an opener of its own because its rows carry more than a client type:
    // the answers awaited, the heartbeat and the texts. It is also the listener that
    // args.order_stream is meant for. The opener and BybitOrderListener must name the same rows,
    // bybit_private::order_stream, or the listener would be given a client opened under other
    // rules.
    return create_listener<BybitOrderListener, UnifiedOrderUpdateListener,
                           &open_order_stream_with_key<bybit_private::order_stream>>(
        bybit_private_markets, "Bybit private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
