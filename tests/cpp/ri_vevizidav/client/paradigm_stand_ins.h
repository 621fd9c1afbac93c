#pragma once

// The Paradigm stand-ins of the factory tests (stand_ins.h): its REST API and its private stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/paradigm_stand_in.h"
#include "support/paradigm_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/paradigm.h"

struct ParadigmStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::paradigm_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "paradigm-key",
                                                          "cGFyYWRpZ20tc2VjcmV0");
    }

    explicit ParadigmStandIns(const support::TestCa& ca)
        : paradigm(ca, "paradigm-key", "cGFyYWRpZ20tc2VjcmV0"), paradigm_stream(ca, "paradigm-key") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.fs.prod.paradigm.trade", paradigm.origin()},
                {"wss://ws.api.fs.prod.paradigm.trade", paradigm_stream.origin()}};
    }

    support::ParadigmStandIn paradigm;
    support::ParadigmPrivateStandIn paradigm_stream;
};

inline ParadigmStandIns& paradigm_stand_ins() { return factory_stand_ins::set<ParadigmStandIns>(); }
