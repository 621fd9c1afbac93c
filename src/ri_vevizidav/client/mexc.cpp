// The MEXC arm (exchange_arms.h): the spot, linear and inverse futures market clients behind the unified
// interface. The only file of the factories that includes MEXC's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/mexc/inverse/rest/client.h"
#include "ri_vevizidav/mexc/linear/rest/client.h"
#include "ri_vevizidav/mexc/spot/rest/client.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace ri_vevizidav::client {

namespace {

RestArm mexc_rest_arm(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    namespace exchanges = zq_core::domain::exchanges;
    switch (exchange) {
        case exchanges::MexcSpot: return &create_with_key<mexc::spot::rest::Client>;
        case exchanges::MexcLinear: return &create_with_key<mexc::linear::rest::Client>;
        case exchanges::MexcInverse: return &create_with_key<mexc::inverse::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_mexc_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = mexc_rest_arm(credentials.exchange());
    return create_market(create, "MEXC", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
