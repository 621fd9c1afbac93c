// The Binance spot and margin clients behind the unified interface.

#include <memory>

#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/unified_adapter.h"

namespace ri_vevizidav::client {

std::unique_ptr<UnifiedRestClient> make_unified(binance::spot::rest::SpotClient client) {
    return std::make_unique<UnifiedAdapter<binance::spot::rest::SpotClient>>(std::move(client));
}

std::unique_ptr<UnifiedRestClient> make_unified(binance::spot::rest::MarginClient client) {
    return std::make_unique<UnifiedAdapter<binance::spot::rest::MarginClient>>(std::move(client));
}

}  // namespace ri_vevizidav::client
