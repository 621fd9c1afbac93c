// The Bybit linear client behind the unified interface: each operation calls the client's own and turns its
// result into the unified records.

#include <memory>

#include "ri_vevizidav/client/unified_adapter.h"
#include "ri_vevizidav/client/rest_client_factory.h"

namespace ri_vevizidav::client {

using bybit::linear::rest::Client;

std::unique_ptr<UnifiedRestClient> make_unified(Client client) {
    return std::make_unique<UnifiedAdapter<Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
