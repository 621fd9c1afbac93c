#pragma once

// The Paradigm arm (paradigm.cpp): the future-spread REST client (the market has no listener). Included by
// paradigm.cpp and by the factory file that dispatches to it (rest_client_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_paradigm_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                       zq_core::domain::SharedCache cache,
                                       zq_core::client::rest::MarketClientSettings settings);

}  // namespace ri_vevizidav::client
