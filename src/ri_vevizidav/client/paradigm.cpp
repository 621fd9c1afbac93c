// The Paradigm arm (paradigm_arms.h): the future-spread market client behind the unified interface. Paradigm's
// private stream carries no positions, no orders and no wallet the system reads, so the market has no listener (the
// listener factory refuses it, naming why). The only file of the factories that includes Paradigm's headers.

#include "ri_vevizidav/client/paradigm_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/paradigm/future_spread_dashboard/rest/client.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

constexpr MarketEntry<RestArm> paradigm_rest_arms[] = {
    {exchanges::ParadigmFutureSpreadDashboard, &create_with_key<paradigm::future_spread_dashboard::rest::Client>},
};

}  // namespace

RestResult create_paradigm_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                       zq_core::domain::SharedCache cache,
                                       zq_core::client::rest::MarketClientSettings settings) {
    return create_market(paradigm_rest_arms, "Paradigm", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
