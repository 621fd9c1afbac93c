#pragma once

// A local Newex private-stream stand-in on the kit's ScriptedStandIn (WSS on loopback, certificate from a TestCa).
// The exchange's own: its protocol (the model's API: rewrite). The login
// {"op":"login","args":{"key","sign","timestamp"}} is checked by its own recipe (hex HMAC-SHA256 of timestamp +
// "login", the key, a timestamp within 30 s) and answered with code 0 or 10003; a subscription before it with 10005;
// "subscribe" and "unsubscribe" with their topic and code 0; "ping" with "pong". Each connection's plan may refuse the
// login or the subscription (10009) and push after the subscription's answer; the test drives the live connection with
// `push` and `act`.

#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

struct NewexWsPlan {
    bool refuse_login = false;
    bool refuse_subscription = false;
    std::vector<StreamAction> after_subscription;
};

class NewexPrivateStandIn : public ScriptedStandIn<NewexPrivateStandIn, NewexWsPlan> {
public:
    NewexPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~NewexPrivateStandIn();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
