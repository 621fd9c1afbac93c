// The Bitmart arm (bitmart_arms.h): the spot, linear and inverse futures market clients behind the unified
// interface. The only file of the factories that includes Bitmart's headers.

#include "ri_vevizidav/bitmart/inverse/rest/client.h"
#include "ri_vevizidav/bitmart/linear/rest/client.h"
#include "ri_vevizidav/bitmart/spot/rest/client.h"
#include "ri_vevizidav/client/bitmart_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

constexpr MarketEntry<RestArm> bitmart_rest_arms[] = {
    {exchanges::BitmartSpot, &create_with_key<bitmart::spot::rest::Client>},
    {exchanges::BitmartLinear, &create_with_key<bitmart::linear::rest::Client>},
    {exchanges::BitmartInverse, &create_with_key<bitmart::inverse::rest::Client>},
};

}  // namespace

RestResult create_bitmart_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                      zq_core::domain::SharedCache cache,
                                      zq_core::client::rest::MarketClientSettings settings) {
    return create_market(bitmart_rest_arms, "Bitmart", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
