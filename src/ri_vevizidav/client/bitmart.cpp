// The Bitmart arm (exchange_arms.h): the spot market client behind the unified interface. The only unit of the
// factories that includes Bitmart's headers.

#include "ri_vevizidav/bitmart/spot/rest/client.h"
#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"

namespace ri_vevizidav::client {

namespace {

RestArm market_client(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    switch (exchange) {
        case Exchange::BitmartSpot: return &create_with_key<bitmart::spot::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_bitmart_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = market_client(credentials.exchange());
    return create_market(create, "Bitmart", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
