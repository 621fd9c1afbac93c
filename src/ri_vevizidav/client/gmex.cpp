// The Gmex arm (gmex_arms.h): the spot market client behind the unified interface. The only file of the
// factories that includes Gmex's headers.

#include "ri_vevizidav/client/gmex_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/gmex/spot/rest/client.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

constexpr MarketEntry<RestArm> gmex_rest_arms[] = {
    {exchanges::GmexSpot, &create_with_key<gmex::spot::rest::Client>},
};

}  // namespace

RestResult create_gmex_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                   zq_core::client::rest::MarketClientSettings settings) {
    return create_market(gmex_rest_arms, "Gmex", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
