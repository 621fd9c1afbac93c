#pragma once

// A local OKX v5 private-stream stand-in on the loopback WebSocket server (WSS, certificate from a TestCa).
//
// Per connection it answers as OKX does: the login {"op":"login","args":[{"apiKey","passphrase","sign","timestamp"}]}
// is checked with its own HMAC-SHA256 (Base64) of timestamp + "GET/users/self/verify", the key, the passphrase and
// a timestamp within 30 s of now, and answered {"event":"login","code":"0"} or {"event":"error","code":"60009"}; a
// subscription before a successful login is refused with OKX's "60011" error event; "subscribe" and "unsubscribe"
// are answered with the event echoing their argument; "ping" with "pong". What each connection does beyond that
// follows its plan (the next plan queued, or the default: accept everything): refuse the login or the subscription,
// and right after the subscription's answer push messages (the snapshot), drop the TCP connection and so on. The
// live connection can be driven from the test as well. Every frame is journaled per connection, in order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

using OkxWsAction = StreamAction;
using OkxWsFrame = StreamFrame;

struct OkxWsPlan {
    bool refuse_login = false;  // answer the login with an error event even when it is right
    bool refuse_subscription = false;
    std::vector<OkxWsAction> after_subscription;
};

class OkxPrivateStandIn : public ScriptedStandIn<OkxPrivateStandIn, OkxWsPlan> {
public:
    OkxPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase);
    ~OkxPrivateStandIn();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
