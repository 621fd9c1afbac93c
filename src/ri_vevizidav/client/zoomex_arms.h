#pragma once

// The Zoomex arms (zoomex.cpp): the linear and inverse REST clients. Included by zoomex.cpp and by the factory files
// that dispatch to them (rest_client_factory.cpp) alone.

#include "ri_vevizidav/client/arm_signatures.h"

namespace ri_vevizidav::client {

RestResult create_zoomex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings);

}  // namespace ri_vevizidav::client
