#pragma once

// The MEXC stand-ins of the factory tests (stand_ins.h): its spot and futures REST APIs.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/mexc_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/mexc.h"

struct MexcStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::mexc_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "mexc-key",
                                                          "mexc-secret");
    }

    explicit MexcStandIns(const support::TestCa& ca) : mexc(ca, "mexc-key", "mexc-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.mexc.com", mexc.origin()}, {"https://contract.mexc.com", mexc.origin()}};
    }

    support::MexcStandIn mexc;
};

inline MexcStandIns& mexc_stand_ins() { return factory_stand_ins::set<MexcStandIns>(); }
