// The OKX option client behind the unified interface.

#include <memory>

#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/unified_adapter.h"

namespace ri_vevizidav::client {

std::unique_ptr<UnifiedRestClient> make_unified(okx::option::rest::Client client) {
    return std::make_unique<UnifiedAdapter<okx::option::rest::Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
