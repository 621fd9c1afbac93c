#pragma once

// The Zoomex stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/test_ca.h"
#include "support/zoomex_stand_in.h"

struct ZoomexStandIns {
    explicit ZoomexStandIns(const support::TestCa& ca) : zoomex(ca, "zoomex-key", "zoomex-secret") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://openapi.zoomex.com", zoomex.origin()}}; }

    support::ZoomexStandIn zoomex;
};

inline ZoomexStandIns& zoomex_stand_ins() { return factory_stand_ins::set<ZoomexStandIns>(); }
