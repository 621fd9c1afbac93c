#pragma once

// The OKX arms (okx.cpp): every market's REST client; the private client of the swap and option markets. Included by
// okx.cpp and by the factory files that dispatch to them (rest_client_factory.cpp and listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_okx_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                  zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_okx_position_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
