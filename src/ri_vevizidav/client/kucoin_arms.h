#pragma once

// The KuCoin arms (kucoin.cpp): the spot, spot-margin, linear and inverse REST clients; the private clients of spot
// (wallet) and of the futures markets (positions). Included by kucoin.cpp and by the factory files that dispatch to
// them (rest_client_factory.cpp and listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_kucoin_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_kucoin_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_kucoin_wallet_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
