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

// `fail_next(path, answer)`: the next request on `path` gets `answer` instead of the normal one;
// `refused_requests()`: the requests answered 401.
class GmexStandIn : public ScriptedRestStandIn<ScriptedResponse> {
public:
    GmexStandIn(const TestCa& ca, std::string api_key);
    ~GmexStandIn();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
