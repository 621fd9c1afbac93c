#pragma once

// The Newex stand-ins of the factory tests (stand_ins.h): its REST API and its private stream, the origins they
// replace, and the account they take for each of its markets.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/newex_stand_in.h"
#include "support/newex_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/newex.h"

struct NewexStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::newex_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "newex-key",
                                                          "newex-secret");
    }

    explicit NewexStandIns(const support::TestCa& ca)
        : newex(ca, "newex-key", "newex-secret"), newex_stream(ca, "newex-key", "newex-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.newex.com", newex.origin()}, {"wss://stream.newex.com", newex_stream.origin()}};
    }

    support::NewexStandIn newex;
    support::NewexPrivateStandIn newex_stream;
};

inline NewexStandIns& newex_stand_ins() { return factory_stand_ins::set<NewexStandIns>(); }
