#pragma once

// The Paradigm stand-ins of the factory tests (stand_ins.h): its REST API and its private stream.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/paradigm_stand_in.h"
#include "support/paradigm_ws_stand_in.h"
#include "support/test_ca.h"

struct ParadigmStandIns {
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
