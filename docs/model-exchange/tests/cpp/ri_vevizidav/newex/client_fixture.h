#pragma once

// The Newex linear client against its REST stand-in, on the kit's fixture (support/market_client_test.h). The
// exchange's own: its client's `create` with the stand-in's account.

#include "ri_vevizidav/newex/linear/rest/client.h"
#include "support/market_client_test.h"
#include "support/newex_stand_in.h"

class NewexClientTest : public support::MarketClientTest<support::NewexStandIn> {
protected:
    using Client = ri_vevizidav::newex::linear::rest::Client;

    NewexClientTest() : MarketClientTest("newex-key", "newex-secret") {}

    ri_vevizidav::newex::Result<Client> build(std::string secret = "newex-secret") {
        return run([&] {
            return Client::create("newex-key", secret, zq_core::domain::Environment::Mainnet, std::nullopt,
                                  std::nullopt, cache, settings());
        });
    }
};
