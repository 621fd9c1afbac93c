#pragma once

// The production services of a run: where the runtime, the traders, the strategies, the market-data client and
// the copy-trading server are put together. Nothing below includes this header; the Python module and the
// tests that run against production pieces start from it.

#include "kestrelon/runtime/runtime_services.h"

namespace kestrelon::services {

// The production services: the local trader's symbol information asked from the run's exchange (mainnet, public
// data, one instrument list per source), the exchange trader of live runs (with a cache of 1000 entries per run),
// the management service's credential lookup and the market-data service client (addresses from
// DATASOURCE_RESTFUL_HOST and DATASOURCE_WS_URL), and the copy-trading server of Live runs (its settings read
// from the process environment when it starts; its followers' credentials from the management service with each
// caller's token, their traders from the run's `exchange_trader`).
runtime::RuntimeServices default_services();

}  // namespace kestrelon::services
