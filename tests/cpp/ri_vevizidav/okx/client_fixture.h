#pragma once

// An OKX market client against the local stand-in (the kit's fixture: support/market_client_test.h), built with the
// stand-in's account.

#include <optional>
#include <string>

#include "ri_vevizidav/okx/rest/connection.h"
#include "support/market_client_test.h"
#include "support/okx_stand_in.h"

template <class Client>
class OkxClientTest : public support::MarketClientTest<support::OkxStandIn> {
protected:
    OkxClientTest() : MarketClientTest("test-key", "planted-secret", "planted-passphrase") {}

    // A client of the stand-in's account; `Built`: another market's client on the same stand-in and cache.
    template <class Built = Client>
    ri_vevizidav::okx::Result<Built> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt) {
        return run([&] {
            return Built::create(cache, "test-key", "planted-secret", "planted-passphrase", client_id, environment,
                                 settings());
        });
    }

    support::OkxStandIn& okx = stand_in;
};
