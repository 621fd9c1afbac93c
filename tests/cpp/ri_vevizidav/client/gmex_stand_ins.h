#pragma once

// The Gmex stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/gmex_stand_in.h"
#include "support/test_ca.h"

struct GmexStandIns {
    explicit GmexStandIns(const support::TestCa& ca) : gmex(ca, "gmex-key") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://api.gmex.io", gmex.origin()}}; }

    support::GmexStandIn gmex;
};

inline GmexStandIns& gmex_stand_ins() { return factory_stand_ins::set<GmexStandIns>(); }
