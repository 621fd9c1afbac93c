#pragma once

// The Gmex arms (gmex.cpp): the spot REST client. Included by gmex.cpp and by the factory files that dispatch to them
// (rest_client_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_gmex_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings);

}  // namespace ri_vevizidav::client
