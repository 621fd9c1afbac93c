#pragma once

// The Gate.io arms (gateio.cpp): the USDT- and BTC-settled futures, options, spot and spot-margin REST clients; the
// private client of the futures and option markets, and the USDT-settled market's wallet listener. Included by
// gateio.cpp and by the factory files that dispatch to them (rest_client_factory.cpp and listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_gateio_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_gateio_position_listener(ListenerArgs args);
ListenerResult<UnifiedWalletListener> create_gateio_wallet_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
