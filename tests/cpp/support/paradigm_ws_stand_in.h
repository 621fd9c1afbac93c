#pragma once

// A local Paradigm future-spread private-stream stand-in on the loopback WebSocket server (WSS, certificate from a
// TestCa). It accepts a connection only when the upgrade's "api-key" query is the account's key (another is closed
// at once and counted), answers every heartbeat {"id":1,"jsonrpc":"2.0","method":"heartbeat"} with a result, and
// journals every frame per connection. The live connection can be dropped from the test.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

class ParadigmPrivateStandIn {
public:
    ParadigmPrivateStandIn(const TestCa& ca, std::string api_key);
    ~ParadigmPrivateStandIn();
    ParadigmPrivateStandIn(const ParadigmPrivateStandIn&) = delete;
    ParadigmPrivateStandIn& operator=(const ParadigmPrivateStandIn&) = delete;

    // "wss://127.0.0.1:<port>"; the stream is served on any path.
    std::string origin() const;

    // Acts on the latest connection; false when there is none open.
    bool act(StreamAction action);
    std::size_t connections() const;
    std::vector<StreamFrame> journal(std::size_t connection) const;
    // The client's text frames of a connection, in order.
    std::vector<std::string> client_texts(std::size_t connection) const;
    bool open(std::size_t connection) const;
    // The upgrade targets, in order ("/v1/fs?api-key=...&cancel_on_disconnect=false").
    std::vector<std::string> targets() const;
    // Connections refused for a wrong key.
    std::size_t refused_keys() const;

    bool wait_until(const std::function<bool(const ParadigmPrivateStandIn&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
