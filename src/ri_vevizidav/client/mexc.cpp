// The MEXC arm (mexc_arms.h): the spot, linear and inverse futures market clients behind the unified
// interface. The only file of the factories that includes MEXC's headers.

#include "ri_vevizidav/client/mexc_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/mexc/inverse/rest/client.h"
#include "ri_vevizidav/mexc/linear/rest/client.h"
#include "ri_vevizidav/mexc/spot/rest/client.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

constexpr MarketEntry<RestArm> mexc_rest_arms[] = {
    {exchanges::MexcSpot, &create_with_key<mexc::spot::rest::Client>},
    {exchanges::MexcLinear, &create_with_key<mexc::linear::rest::Client>},
    {exchanges::MexcInverse, &create_with_key<mexc::inverse::rest::Client>},
};

}  // namespace

RestResult create_mexc_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings) {
    return create_market(mexc_rest_arms, "MEXC", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
