#pragma once

// The Newex stand-ins of the factory tests (stand_ins.h): its REST API and its private stream, and the origins they
// replace.

#include "ri_vevizidav/client/stand_ins.h"
#include "support/newex_stand_in.h"
#include "support/newex_ws_stand_in.h"
#include "support/test_ca.h"

struct NewexStandIns {
    explicit NewexStandIns(const support::TestCa& ca)
        : newex(ca, "newex-key", "newex-secret"), newex_stream(ca, "newex-key", "newex-secret") {}

    factory_stand_ins::Redirects redirects() const {
        return {{"https://api.newex.com", newex.origin()}, {"wss://stream.newex.com", newex_stream.origin()}};
    }

    support::NewexStandIn newex;
    support::NewexPrivateStandIn newex_stream;
};

inline NewexStandIns& newex_stand_ins() { return factory_stand_ins::set<NewexStandIns>(); }
