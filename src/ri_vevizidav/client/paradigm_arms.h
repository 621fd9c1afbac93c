#pragma once

// The Paradigm arms (paradigm.cpp): the future-spread REST client; its private client, whose position stream ends at
// once. Included by paradigm.cpp and by the factory files that dispatch to them (rest_client_factory.cpp and
// listener_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_paradigm_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                       zq_core::domain::SharedCache cache,
                                       zq_core::client::rest::MarketClientSettings settings);
ListenerResult<UnifiedPositionListener> create_paradigm_position_listener(ListenerArgs args);

}  // namespace ri_vevizidav::client
