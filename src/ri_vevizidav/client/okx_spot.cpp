// The OKX spot and spot-margin clients behind the unified interface.

#include <memory>

#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/unified_adapter.h"

namespace ri_vevizidav::client {

std::unique_ptr<UnifiedRestClient> make_unified(okx::spot::rest::Client client) {
    return std::make_unique<UnifiedAdapter<okx::spot::rest::Client>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(okx::spotmargin::rest::Client client) {
    return std::make_unique<UnifiedAdapter<okx::spotmargin::rest::Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
