#pragma once

// The Paradigm stand-in of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/paradigm_stand_in.h"
#include "support/test_ca.h"

struct ParadigmStandIns {
    explicit ParadigmStandIns(const support::TestCa& ca) : paradigm(ca, "paradigm-key", "cGFyYWRpZ20tc2VjcmV0") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.fs.prod.paradigm.trade", paradigm.origin()}};
    }

    support::ParadigmStandIn paradigm;
};

inline ParadigmStandIns& paradigm_stand_ins() { return factory_stand_ins::set<ParadigmStandIns>(); }
