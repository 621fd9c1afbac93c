// The Bitmart arm (exchange_arms.h): the spot, linear and inverse futures market clients behind the unified
// interface. The only file of the factories that includes Bitmart's headers.

#include "ri_vevizidav/bitmart/inverse/rest/client.h"
#include "ri_vevizidav/bitmart/linear/rest/client.h"
#include "ri_vevizidav/bitmart/spot/rest/client.h"
#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace ri_vevizidav::client {

namespace {

RestArm bitmart_rest_arm(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    namespace exchanges = zq_core::domain::exchanges;
    switch (exchange) {
        case exchanges::BitmartSpot: return &create_with_key<bitmart::spot::rest::Client>;
        case exchanges::BitmartLinear: return &create_with_key<bitmart::linear::rest::Client>;
        case exchanges::BitmartInverse: return &create_with_key<bitmart::inverse::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_bitmart_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = bitmart_rest_arm(credentials.exchange());
    return create_market(create, "Bitmart", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
