#pragma once

// A local Gmex spot REST stand-in on loopback HTTPS (certificate from a TestCa). Every request must carry the
// account's key in "api-key" and the JSON content type; one that does not is answered 401 and counted. It serves the
// market list, placement, cancellation and open orders from the written bodies of tests/fixtures/gmex (placement
// answering the next order id in "data"), and answers any path once with a scripted failure on demand (a status with
// a body, a proxy's HTML page, or no answer at all).

#include <cstddef>
#include <memory>
#include <string>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

class GmexStandIn : public RestStandIn {
public:
    GmexStandIn(const TestCa& ca, std::string api_key);
    ~GmexStandIn();

    // The next request on `path` gets `answer` instead of the normal one.
    void fail_next(std::string path, ScriptedResponse answer);
    std::size_t refused_requests() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
