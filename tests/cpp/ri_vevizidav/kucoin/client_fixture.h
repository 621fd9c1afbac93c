#pragma once

// A KuCoin market client against the local stand-in (the kit's fixture: support/market_client_test.h), built with
// the stand-in's account on its main host or its futures host.

#include <utility>

#include "ri_vevizidav/kucoin/inverse/rest/client.h"
#include "ri_vevizidav/kucoin/linear/rest/client.h"
#include "ri_vevizidav/kucoin/spot/rest/client.h"
#include "ri_vevizidav/kucoin/spotmargin/rest/client.h"
#include "support/kucoin_stand_in.h"
#include "support/market_client_test.h"

class KucoinClientTest
    : public support::MarketClientTest<support::KucoinStandIn, ri_vevizidav::kucoin::ClientSettings> {
protected:
    KucoinClientTest() : MarketClientTest("test-key", "planted-secret", "planted-passphrase") {}

    // The settings of a futures client: the stand-in's futures host.
    ri_vevizidav::kucoin::ClientSettings futures_settings() const {
        ri_vevizidav::kucoin::ClientSettings s = settings();
        s.rest_host = kucoin.futures_host();
        return s;
    }

    // A client of the stand-in's account.
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build(ri_vevizidav::kucoin::ClientSettings client_settings) {
        return run([&] {
            return Client::create(cache, "test-key", "planted-secret", "planted-passphrase", std::nullopt,
                                  zq_core::domain::Environment::Mainnet, std::move(client_settings));
        });
    }
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build() {
        return build<Client>(settings());
    }
    template <class Client>
    ri_vevizidav::kucoin::Result<Client> build_futures() {
        return build<Client>(futures_settings());
    }

    support::KucoinStandIn& kucoin = stand_in;
};
