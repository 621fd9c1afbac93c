#pragma once

// The Binance arms (binance.cpp): every market's REST client; the user-data stream client of the derivatives markets.
// Included by binance.cpp and by the factory files that dispatch to them (rest_client_factory.cpp and
// listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_binance_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_binance_position_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
