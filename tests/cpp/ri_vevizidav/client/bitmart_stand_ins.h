#pragma once

// The Bitmart stand-ins of the factory tests (stand_ins.h): its REST API.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/bitmart_stand_in.h"
#include "support/test_ca.h"

struct BitmartStandIns {
    explicit BitmartStandIns(const support::TestCa& ca) : bitmart(ca, "bitmart-key", "bitmart-secret") {}

    factory_stand_ins::Redirects redirects() const { return {{"https://api-cloud.bitmart.com", bitmart.origin()}}; }

    support::BitmartStandIn bitmart;
};

inline BitmartStandIns& bitmart_stand_ins() { return factory_stand_ins::set<BitmartStandIns>(); }
