// The Bybit market clients behind the unified interface.

#include <memory>

#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/unified_adapter.h"

namespace ri_vevizidav::client {

// Overload resolution on the client's type picks the adapter at compile time, so a caller names no
// market. The client is taken by value and moved into the adapter, and the returned pointer is
// then its sole owner.
std::unique_ptr<UnifiedRestClient> make_unified(bybit::linear::rest::Client client) {
    return std::make_unique<UnifiedAdapter<bybit::linear::rest::Client>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(bybit::inverse::rest::Client client) {
    return std::make_unique<UnifiedAdapter<bybit::inverse::rest::Client>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(bybit::option::rest::Client client) {
    return std::make_unique<UnifiedAdapter<bybit::option::rest::Client>>(std::move(client));
}

}  // namespace ri_vevizidav::client
