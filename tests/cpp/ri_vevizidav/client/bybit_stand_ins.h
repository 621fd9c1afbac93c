#pragma once

// The Bybit stand-ins of the factory tests (stand_ins.h): its REST API and its private stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/bybit.h"

struct BybitStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::bybit_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "factory-key",
                                                          "factory-secret");
    }

    explicit BybitStandIns(const support::TestCa& ca)
        : bybit(ca, "factory-key", "factory-secret"), bybit_stream(ca, "factory-key", "factory-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.bybit.com", bybit.origin()}, {"wss://stream.bybit.com", bybit_stream.origin()}};
    }

    support::BybitStandIn bybit;
    support::BybitPrivateStandIn bybit_stream;
};

inline BybitStandIns& bybit_stand_ins() { return factory_stand_ins::set<BybitStandIns>(); }
