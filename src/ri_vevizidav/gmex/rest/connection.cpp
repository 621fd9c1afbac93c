/*
 * Instantiates the shared market connection for Gmex's REST client and opens a connection whose
 * API key is wrapped in Gmex's header builder.
 */
#include "ri_vevizidav/gmex/rest/connection.h"

// Pairs with the `extern template` in connection.h; without it, non-inline members would have no
// definition at link time.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::gmex::RestClient>;

namespace ri_vevizidav::gmex {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    return zq_core::client::rest::open_market_connection<Connection>(
        market, HeadersBuilderGmex(std::move(api_key)), environment, std::move(client_id), cache, std::move(settings));
}

}  // namespace ri_vevizidav::gmex
