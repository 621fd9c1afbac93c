// Newex's private-stream row (market.h).

#include "ri_vevizidav/newex/ws/private/market.h"

#include "ri_vevizidav/newex/linear/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/newex.h"

namespace ri_vevizidav::newex::ws::private_ {

// Fills the private-stream row of the linear market, whose symbols load through the linear REST
// client. The initialisers must keep the member order of PrivateMarket. The order topic is also
// written out as a literal in read_order_frame, so a change here needs the same change there.
const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::NewexLinear,
    .api_type = ApiType::Linear,
    .load_symbols = &zq_core::client::rest::symbols_with_key<linear::rest::Client>,
    .order_topic = "orders",
    .order_listener_target = "ri_vevizidav::newex::linear::ws::private::order_listener",
    .position_listener_target = "ri_vevizidav::newex::linear::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::newex::linear::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

}  // namespace ri_vevizidav::newex::ws::private_
