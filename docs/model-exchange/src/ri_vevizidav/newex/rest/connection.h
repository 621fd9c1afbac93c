#pragma once

// The Newex market's REST connection: the kit's connection with the market's row (zq_core/client/rest/
// market_connection.h: `get` and `post` on a path and its query), opened by the kit's construction with Newex's
// signer. The exchange's own: only which signer it hands the kit.

#include <optional>
#include <string>

#include "ri_vevizidav/newex/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::newex::RestClient>;

namespace ri_vevizidav::newex {

using zq_core::client::rest::read_body;

using Connection = zq_core::client::rest::RowConnection<RestClient, Market>;
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;

// The client id `client_id` or "newex-linear"; the host the settings' or the environment's (Demo is refused).
Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

}  // namespace ri_vevizidav::newex
