#pragma once

// A local Paradigm future-spread private-stream stand-in on the loopback WebSocket server (WSS, certificate from a
// TestCa). It accepts a connection only when the upgrade's "api-key" query is the account's key (another is closed
// at once and counted in `bad_logins()`), answers every heartbeat {"id":1,"jsonrpc":"2.0","method":"heartbeat"}
// with a result, and journals every frame per connection. The live connection can be dropped from the test.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

class ParadigmPrivateStandIn : public ScriptedStandIn<ParadigmPrivateStandIn> {
public:
    ParadigmPrivateStandIn(const TestCa& ca, std::string api_key);
    ~ParadigmPrivateStandIn();

    // The upgrade targets, in order ("/v1/fs?api-key=...&cancel_on_disconnect=false").
    std::vector<std::string> targets() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
