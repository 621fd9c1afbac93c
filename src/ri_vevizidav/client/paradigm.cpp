// The Paradigm arms (exchange_arms.h): the future-spread market client behind the unified interface, its private
// client behind the position listener interface. The only file of the factories that includes Paradigm's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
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
    if (args.credentials.exchange() != exchanges::ParadigmFutureSpreadDashboard) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no Paradigm private stream")));
    }
    paradigm_private::StreamSettings settings{
        args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}};
    auto key = args.credentials.api_key();
    const auto environment = args.credentials.environment();
    auto client =
        co_await paradigm_private::Client::create(paradigm_private::future_spread_private, std::move(settings),
                                                  std::move(key), std::move(args.client_id), environment);
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<ParadigmPositionListener>(std::move(*client));
}

}  // namespace ri_vevizidav::client
