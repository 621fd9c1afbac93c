#pragma once

// The Bitmart stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/bitmart_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/bitmart.h"

struct BitmartStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::bitmart_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "bitmart-key",
                                                          "bitmart-secret");
    }

    explicit BitmartStandIns(const support::TestCa& ca) : bitmart(ca, "bitmart-key", "bitmart-secret") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://api-cloud.bitmart.com", bitmart.origin()}}; }

    support::BitmartStandIn bitmart;
};

inline BitmartStandIns& bitmart_stand_ins() { return factory_stand_ins::set<BitmartStandIns>(); }
