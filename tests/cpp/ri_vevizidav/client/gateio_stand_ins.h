#pragma once

// The Gate.io stand-ins of the factory tests (stand_ins.h): its REST API and its private streams.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/gateio_stand_in.h"
#include "support/gateio_ws_stand_in.h"
#include "support/test_ca.h"

struct GateIoStandIns {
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
