// The KuCoin arms (exchange_arms.h): the spot, spot-margin, linear and inverse futures clients behind the unified
// interface. The only unit of the factories that includes KuCoin's headers.

#include "ri_vevizidav/client/exchange_arms.h"
#include "ri_vevizidav/client/market_arm.h"
#include "ri_vevizidav/kucoin/inverse/rest/client.h"
#include "ri_vevizidav/kucoin/linear/rest/client.h"
#include "ri_vevizidav/kucoin/spot/rest/client.h"
#include "ri_vevizidav/kucoin/spotmargin/rest/client.h"

namespace ri_vevizidav::client {

namespace {

// The arm of a KuCoin market client: the account's key, passphrase and environment, the client's own defaults and
// the cache.
template <class Client>
RestResult create_kucoin(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                         zq_core::client::rest::MarketClientSettings settings) {
    co_return co_await create_with_passphrase<Client, kucoin::ClientSettings>("KuCoin", std::move(credentials),
                                                                              std::move(cache), std::move(settings));
}

RestArm market_client(zq_core::domain::Exchange exchange) {
    using zq_core::domain::Exchange;
    switch (exchange) {
        case Exchange::KucoinSpot: return &create_kucoin<kucoin::spot::rest::Client>;
        case Exchange::KucoinSpotMargin: return &create_kucoin<kucoin::spotmargin::rest::Client>;
        case Exchange::KucoinLinear: return &create_kucoin<kucoin::linear::rest::Client>;
        case Exchange::KucoinInverse: return &create_kucoin<kucoin::inverse::rest::Client>;
        default: return nullptr;
    }
}

}  // namespace

RestResult create_kucoin_rest_client(zq_core::domain::ExchangeCredentials credentials,
                                     zq_core::domain::SharedCache cache,
                                     zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = market_client(credentials.exchange());
    return create_market(create, "KuCoin", std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
