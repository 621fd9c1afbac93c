// The kit's connection with Newex's signer (connection.h).

#include "ri_vevizidav/newex/rest/connection.h"

// Emits the single instantiation that the header's extern template declaration promises to other
// translation units, and opens a connection by handing the kit a signer built from the key and
// secret, both moved into it along with the client id.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::newex::RestClient>;

namespace ri_vevizidav::newex {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    return zq_core::client::rest::open_market_connection<Connection>(
        market, HeadersBuilderNewex(std::move(api_key), std::move(api_secret)), environment, std::move(client_id),
        cache, std::move(settings));
}

}  // namespace ri_vevizidav::newex
