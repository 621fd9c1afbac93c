// The Gmex arm (exchange_arms.h): the spot market client behind the unified interface. The only file of the
// factories that includes Gmex's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/gmex/spot/rest/client.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace ri_vevizidav::client {

namespace {

RestArm gmex_rest_arm(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    namespace exchanges = zq_core::domain::exchanges;
    switch (exchange) {
        case exchanges::GmexSpot: return &create_with_key<gmex::spot::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_gmex_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = gmex_rest_arm(credentials.exchange());
    return create_market(create, "Gmex", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
