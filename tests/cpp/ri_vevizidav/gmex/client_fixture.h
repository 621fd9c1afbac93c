#pragma once

// The Gmex spot client against the local stand-in (the kit's fixture: support/market_client_test.h), built with the
// stand-in's key.

#include <optional>
#include <string>

#include "ri_vevizidav/gmex/spot/rest/client.h"
#include "support/gmex_stand_in.h"
#include "support/market_client_test.h"

class GmexClientTest : public support::MarketClientTest<support::GmexStandIn> {
protected:
    using Client = ri_vevizidav::gmex::spot::rest::Client;

    GmexClientTest() : MarketClientTest("planted-gmex-key") {}

    ri_vevizidav::gmex::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt) {
        return run([&] {
            return Client::create("planted-gmex-key", "", environment, client_id, std::nullopt, cache, settings());
        });
    }

    support::GmexStandIn& gmex = stand_in;
};
