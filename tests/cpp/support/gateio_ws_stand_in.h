#pragma once

// A local stand-in of Gate.io's private futures and options streams on the loopback WebSocket server (WSS,
// certificate from a TestCa). It serves every path ("/v4/ws/usdt", "/v4/ws/btc", "/v4/ws"; the handshakes show
// which one each connection asked for).
//
// Per connection it answers as Gate.io does: {"channel":"futures.ping",...} with a "futures.pong",
// {"channel":"options.ping","time":<seconds>} with an "options.pong" (an error for a time that is no count of seconds
// within a minute of now); a subscription
// {"auth":{"KEY","SIGN","method"},"channel","event":"subscribe","payload","time"} is checked with its own HMAC-SHA512
// (hex) of "channel=<channel>&event=subscribe&time=<time>", the key and a time within 60 s of now, and answered on
// its channel with {"result":{"status":"success"}}, or with an "error" (code 4) when the check fails, or (code 2,
// "invalid argument: payload") when a private futures or options channel's payload does not begin with a user id (a
// decimal text), followed by the contracts where the channel takes them; an unsubscription is answered with success.
// What each connection does beyond that follows its plan (the next plan queued, or the default: accept everything):
// refuse the subscriptions or the unsubscriptions with an error, and right after the first subscription's answer push
// messages, drop the TCP connection and so on. The live connection can be driven from the test as well. Every frame is
// journaled per connection, in order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"
#include "support/ws_server.h"

namespace support {

struct GateIoWsPlan {
    bool refuse_subscription = false;  // answer subscriptions with an error even when they are right
    // Answers subscriptions with Gate.io's code 4, "Authentication failed", even when they are signed right.
    bool refuse_authentication = false;
    bool refuse_unsubscription = false;
    std::vector<StreamAction> after_subscription;
};

class GateIoPrivateStandIn : public ScriptedStandIn<GateIoPrivateStandIn, GateIoWsPlan> {
public:
    GateIoPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~GateIoPrivateStandIn();

    // The request targets of the connections, in the order they were upgraded. `bad_logins()`: the subscriptions
    // whose signature, key or time was wrong.
    std::vector<std::string> paths() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Gate.io's channel signature: lower-case hex HMAC-SHA512(secret, "channel=<channel>&event=<event>&time=<time>").
std::string gateio_channel_signature(std::string_view secret, std::string_view channel, std::string_view event,
                                     std::string_view time);

}  // namespace support
