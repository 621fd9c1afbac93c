// The KuCoin arms (kucoin_arms.h): the spot, spot-margin, linear and inverse futures clients behind the unified
// interface, the private clients behind the listener interfaces. The only file of the factories that includes
// KuCoin's headers.

#include "ri_vevizidav/client/kucoin_arms.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_arm.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/kucoin/inverse/rest/client.h"
#include "ri_vevizidav/kucoin/linear/rest/client.h"
#include "ri_vevizidav/kucoin/spot/rest/client.h"
#include "ri_vevizidav/kucoin/spotmargin/rest/client.h"
#include "ri_vevizidav/kucoin/ws/private/unified_listener.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace ri_vevizidav::client {

namespace {

namespace exchanges = zq_core::domain::exchanges;

namespace kucoin_private = kucoin::ws::private_;

using KucoinWalletListener = WalletListenerAdapter<kucoin_private::Client, &kucoin_private::start_wallet_stream>;
using KucoinPositionListener = PositionListenerAdapter<kucoin_private::Client, &kucoin_private::start_position_stream>;

// Wallet and position listeners share these rows, and nothing here tells which market serves which
// stream. That split is made in listener_factory.cpp: `wallet_arm` sends only KucoinSpot here,
// `position_arm` only KucoinLinear and KucoinInverse. A direct call for positions with KucoinSpot
// would find its row and go on to open the client.
constexpr MarketEntry<const kucoin_private::PrivateMarket*> kucoin_private_markets[] = {
    {exchanges::KucoinSpot, &kucoin_private::spot_private},
    {exchanges::KucoinLinear, &kucoin_private::linear_private},
    {exchanges::KucoinInverse, &kucoin_private::inverse_private},
};

// The arm of a KuCoin market client: the account's key, passphrase and environment, the client's own defaults and
// the cache.
template <class Client>
RestResult create_kucoin(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                         zq_core::client::rest::MarketClientSettings settings) {
    // Naming the settings type and the exchange here leaves a function of one template parameter
    // with the exact `RestArm` signature, so that the table below can take its address for each
    // client.
    co_return co_await create_with_passphrase<Client, kucoin::ClientSettings>("KuCoin", std::move(credentials),
                                                                              std::move(cache), std::move(settings));
}

// KucoinSpotMargin has a row here but none in the private table, so it gets a REST client and no
// listener.
constexpr MarketEntry<RestArm> kucoin_rest_arms[] = {
    {exchanges::KucoinSpot, &create_kucoin<kucoin::spot::rest::Client>},
    {exchanges::KucoinSpotMargin, &create_kucoin<kucoin::spotmargin::rest::Client>},
    {exchanges::KucoinLinear, &create_kucoin<kucoin::linear::rest::Client>},
    {exchanges::KucoinInverse, &create_kucoin<kucoin::inverse::rest::Client>},
};

}  // namespace

RestResult create_kucoin_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    return create_market(kucoin_rest_arms, "KuCoin", std::move(credentials), std::move(cache), std::move(settings));
}

ListenerResult<UnifiedPositionListener> create_kucoin_position_listener(ListenerArgs args) {
    // `open_with_passphrase` reads the passphrase out of the credentials' record. Credentials of
    // another record type are not refused at this point: the opening passes an empty passphrase on
    // to the client's `create`.
    return create_listener<KucoinPositionListener, UnifiedPositionListener,
                           &open_with_passphrase<kucoin_private::Client>>(kucoin_private_markets,
                                                                          "KuCoin private stream", std::move(args));
}

ListenerResult<UnifiedWalletListener> create_kucoin_wallet_listener(ListenerArgs args) {
    // Only the adapter and the interface differ from the position listener; the table, the opening
    // and the stream name in the refusal are the same, so a change to a row affects both.
    return create_listener<KucoinWalletListener, UnifiedWalletListener, &open_with_passphrase<kucoin_private::Client>>(
        kucoin_private_markets, "KuCoin private stream", std::move(args));
}

}  // namespace ri_vevizidav::client
