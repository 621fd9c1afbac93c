/*
 * Writes the debug form of a MarketClient through its public getters and closes it as complete, so
 * a field added to that class has to be added here to show up.
 */
#include "ri_vevizidav/okx/market_client.h"

#include "platform/text/debug_containers.h"

namespace ri_vevizidav::okx {

void write_client_debug(std::string& out, const MarketClient& client) {
    platform::text::DebugStruct(out, "Client")
        .field("rest_client", client.rest_client())
        .field("base_url", client.base_url())
        .field("client_id", client.client_id())
        .field("env", client.env())
        .field("symbol_info", client.symbol_info())
        .field("unified_symbol_info", client.unified_symbol_info())
        .finish();
}

}  // namespace ri_vevizidav::okx
