// The Paradigm arms (paradigm_arms.h): the future-spread market client behind the unified interface, its private
// client behind the position listener interface. The only file of the factories that includes Paradigm's headers.

#include "ri_vevizidav/client/paradigm_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/paradigm/future_spread_dashboard/rest/client.h"
#include "ri_vevizidav/paradigm/ws/private/unified_listener.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace paradigm_private = paradigm::ws::private_;

using ParadigmPositionListener =
    PositionListenerAdapter<paradigm_private::Client, &paradigm_private::start_position_stream>;

constexpr MarketEntry<const paradigm_private::PrivateMarket*> paradigm_private_markets[] = {
    {exchanges::ParadigmFutureSpreadDashboard, &paradigm_private::future_spread_private},
};

// Paradigm's stream is opened with the key alone, and without the cache.
StreamOpened<paradigm_private::Client> open_paradigm(const paradigm_private::PrivateMarket& market,
                                                     StreamOpening opening) {
    const auto environment = opening.credentials.environment();
    return paradigm_private::Client::create(market, std::move(opening.settings), opening.credentials.api_key(),
                                            std::move(opening.client_id), environment);
}

constexpr MarketEntry<RestArm> paradigm_rest_arms[] = {
    {exchanges::ParadigmFutureSpreadDashboard, &create_with_key<paradigm::future_spread_dashboard::rest::Client>},
};

}  // namespace

RestResult create_paradigm_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                       zq_core::domain::SharedCache cache,
                                       zq_core::client::rest::MarketClientSettings settings) {
    return create_market(paradigm_rest_arms, "Paradigm", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_paradigm_position_listener(ListenerArgs args) {
    return create_listener<ParadigmPositionListener, UnifiedPositionListener, &open_paradigm>(
        paradigm_private_markets, "Paradigm private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
