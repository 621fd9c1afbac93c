// The OKX arms (okx_arms.h): the market clients behind the unified interface, the private clients behind the
// position listener interface. The only file of the factories that includes OKX's headers.

#include "ri_vevizidav/client/okx_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/okx/inverse/rest/client.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "ri_vevizidav/okx/spot/rest/client.h"
#include "ri_vevizidav/okx/spotmargin/rest/client.h"
#include "ri_vevizidav/okx/ws/private/unified_listener.h"
#include "zq_core/domain/exchanges/okx.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace okx_private = okx::ws::private_;

using OkxPositionListener = PositionListenerAdapter<okx_private::Client, &okx_private::start_position_stream>;

constexpr MarketEntry<const okx_private::PrivateMarket*> okx_private_markets[] = {
    {exchanges::OkxLinear, &okx_private::linear_private},
    {exchanges::OkxInverse, &okx_private::inverse_private},
    {exchanges::OkxOption, &okx_private::option_private},
};

// The arm of an OKX market client: Testnet refused first, then the account's key, passphrase and environment, the
// client's own defaults and the cache.
template <class Client>
RestResult create_okx(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                      zq_core::client::rest::MarketClientSettings settings) {
    if (auto supported = okx::check_environment(credentials.environment()); !supported) {
        co_return std::unexpected(std::move(supported.error()));
    }
    co_return co_await create_with_passphrase<Client, okx::ClientSettings>("OKX", std::move(credentials),
                                                                           std::move(cache), std::move(settings));
}

constexpr MarketEntry<RestArm> okx_rest_arms[] = {
    {exchanges::OkxLinear, &create_okx<okx::linear::rest::Client>},
    {exchanges::OkxInverse, &create_okx<okx::inverse::rest::Client>},
    {exchanges::OkxOption, &create_okx<okx::option::rest::Client>},
    {exchanges::OkxSpot, &create_okx<okx::spot::rest::Client>},
    {exchanges::OkxSpotMargin, &create_okx<okx::spotmargin::rest::Client>},
};

}  // namespace

RestResult create_okx_rest_client(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                  zq_core::client::rest::MarketClientSettings settings) {
    return create_market(okx_rest_arms, "OKX", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_okx_position_listener(ListenerArgs args) {
    return create_listener<OkxPositionListener, UnifiedPositionListener, &open_with_passphrase<okx_private::Client>>(
        okx_private_markets, "OKX private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
