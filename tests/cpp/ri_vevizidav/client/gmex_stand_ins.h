#pragma once

// The Gmex stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/gmex_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/gmex.h"

struct GmexStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::gmex_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "gmex-key",
                                                          "");
    }

    explicit GmexStandIns(const support::TestCa& ca) : gmex(ca, "gmex-key") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://api.gmex.io", gmex.origin()}}; }

    support::GmexStandIn gmex;
};

inline GmexStandIns& gmex_stand_ins() { return factory_stand_ins::set<GmexStandIns>(); }
