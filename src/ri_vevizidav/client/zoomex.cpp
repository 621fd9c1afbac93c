// The Zoomex arm (exchange_arms.h): the linear and inverse market clients behind the unified interface. The only
// unit of the factories that includes Zoomex's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/zoomex/inverse/rest/client.h"
#include "ri_vevizidav/zoomex/linear/rest/client.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::client {

namespace {

RestArm zoomex_rest_arm(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    namespace exchanges = zq_core::domain::exchanges;
    switch (exchange) {
        case exchanges::ZoomexLinear: return &create_with_key<zoomex::linear::rest::Client>;
        case exchanges::ZoomexInverse: return &create_with_key<zoomex::inverse::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_zoomex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = zoomex_rest_arm(credentials.exchange());
    return create_market(create, "Zoomex", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
