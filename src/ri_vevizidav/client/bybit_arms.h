#pragma once

// The Bybit arms (bybit.cpp): every market's REST client; the private client of spot, linear, inverse and option: their
// position, wallet and order streams. Included by bybit.cpp and by the factory files that dispatch to them
// (rest_client_factory.cpp and listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_bybit_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                    zq_core::domain::SharedCache cache,
                                    zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_bybit_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_bybit_wallet_listener(ListenerArgs args);
ListenerResult<UnifiedOrderUpdateListener> create_bybit_order_update_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
