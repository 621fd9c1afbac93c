#pragma once

// The Gate.io stand-ins of the factory tests (stand_ins.h): its REST API and its private streams.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/gateio_stand_in.h"
#include "support/gateio_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/exchanges/gateio.h"

struct GateIoStandIns {
    // The exchange's markets, and the account the stand-ins take for each.
    static constexpr auto& markets = zq_core::domain::exchanges::gateio_rows;
    static zq_core::domain::ExchangeCredentials account(zq_core::domain::Exchange market) {
        return zq_core::domain::ExchangeCredentials::make(market, zq_core::domain::Environment::Mainnet, "gateio-key",
                                                          "gateio-secret");
    }

    explicit GateIoStandIns(const support::TestCa& ca)
        : gateio(ca, "gateio-key", "gateio-secret"), gateio_stream(ca, "gateio-key", "gateio-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://fx-api.gateio.ws", gateio.origin()},
                {"https://api.gateio.ws", gateio.origin()},
                {"wss://fx-ws.gateio.ws", gateio_stream.origin()},
                {"wss://op-ws.gateio.live", gateio_stream.origin()}};
    }

    support::GateIoStandIn gateio;
    support::GateIoPrivateStandIn gateio_stream;
};

inline GateIoStandIns& gateio_stand_ins() { return factory_stand_ins::set<GateIoStandIns>(); }
