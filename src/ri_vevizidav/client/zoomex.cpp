// The Zoomex arm (zoomex_arms.h): the linear and inverse market clients behind the unified interface. The only
// unit of the factories that includes Zoomex's headers.

#include "ri_vevizidav/client/zoomex_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/zoomex/inverse/rest/client.h"
#include "ri_vevizidav/zoomex/linear/rest/client.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

constexpr MarketEntry<RestArm> zoomex_rest_arms[] = {
    {exchanges::ZoomexLinear, &create_with_key<zoomex::linear::rest::Client>},
    {exchanges::ZoomexInverse, &create_with_key<zoomex::inverse::rest::Client>},
};

}  // namespace

RestResult create_zoomex_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    return create_market(zoomex_rest_arms, "Zoomex", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
