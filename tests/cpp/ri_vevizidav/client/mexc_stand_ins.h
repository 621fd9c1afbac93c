#pragma once

// The MEXC stand-ins of the factory tests (stand_ins.h): its spot and futures REST APIs.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/mexc_stand_in.h"
#include "support/test_ca.h"

struct MexcStandIns {
    explicit MexcStandIns(const support::TestCa& ca) : mexc(ca, "mexc-key", "mexc-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.mexc.com", mexc.origin()}, {"https://contract.mexc.com", mexc.origin()}};
    }

    support::MexcStandIn mexc;
};

inline MexcStandIns& mexc_stand_ins() { return factory_stand_ins::set<MexcStandIns>(); }
