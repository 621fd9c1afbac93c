#pragma once

// Newex's instrument list (the model's API: rewrite) ("/v1/instruments", one GET, no paging), loaded whole when a
// client is built and kept in the shared cache (the kit's `load_cached_market`). The exchange's own: the request and
// the conversion it names.

#include <optional>
#include <string>

#include "ri_vevizidav/newex/models/instrument.h"
#include "ri_vevizidav/newex/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/domain/cache.h"

namespace ri_vevizidav::newex {

Task<models::InstrumentList> get_instruments(const Connection& connection);

using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::InstrumentList>;

Task<OpenedMarket> open_market(const Market& market, std::string api_key, std::string api_secret,
                               zq_core::domain::Environment environment, std::optional<std::string> client_id,
                               zq_core::domain::SharedCache cache, ClientSettings settings);

}  // namespace ri_vevizidav::newex
