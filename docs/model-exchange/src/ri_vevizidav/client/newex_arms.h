#pragma once

// The Newex arms (newex.cpp): the linear REST client, its order stream and its position listener. Included by
// newex.cpp and by the factory files that dispatch to them (rest_client_factory.cpp, listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_newex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                    zq_core::domain::SharedCache cache,
                                    zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedOrderUpdateListener> create_newex_order_update_listener(ListenerArgs args);
ListenerResult<UnifiedPositionListener> create_newex_position_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
