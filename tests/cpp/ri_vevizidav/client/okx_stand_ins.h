#pragma once

// The OKX stand-ins of the factory tests (stand_ins.h): its REST API and its private stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/okx_stand_in.h"
#include "support/okx_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/okx.h"

struct OkxStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::okx_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "okx-key",
                                                          "okx-secret", "okx-passphrase");
    }

    explicit OkxStandIns(const support::TestCa& ca)
        : okx(ca, "okx-key", "okx-secret", "okx-passphrase"),
          okx_stream(ca, "okx-key", "okx-secret", "okx-passphrase") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://aws.okx.com", okx.origin()}, {"wss://wsaws.okx.com:8443", okx_stream.origin()}};
    }

    support::OkxStandIn okx;
    support::OkxPrivateStandIn okx_stream;
};

inline OkxStandIns& okx_stand_ins() { return factory_stand_ins::set<OkxStandIns>(); }
