#pragma once

// The Zoomex stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "support/zoomex_stand_in.h"

struct ZoomexStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::zoomex_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "zoomex-key",
                                                          "zoomex-secret");
    }

    explicit ZoomexStandIns(const support::TestCa& ca) : zoomex(ca, "zoomex-key", "zoomex-secret") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://openapi.zoomex.com", zoomex.origin()}}; }

    support::ZoomexStandIn zoomex;
};

inline ZoomexStandIns& zoomex_stand_ins() { return factory_stand_ins::set<ZoomexStandIns>(); }
