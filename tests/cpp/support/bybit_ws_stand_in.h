#pragma once

// A local Bybit v5 private-stream stand-in on the loopback WebSocket server (WSS, certificate from a TestCa).
//
// Per connection it answers as Bybit does: the login {"op":"auth","args":[key, expires, signature]} is checked
// against the accounts (API key and secret; the constructor's and any added) with its own HMAC-SHA256 of
// "GET/realtime" + expires (expires a JSON integer or string, not in the past) and
// answered with success true or false; "subscribe", "unsubscribe" and "ping" are answered too ("pong" with the time).
// What each connection does beyond that follows its plan (the next plan queued, or the default plan: at first, accept
// everything): refuse the login or the subscription, answer the subscription late, leave pings unanswered, and after
// the subscription (of other topics than executions alone: an order stream subscribes its executions first) push
// messages, drop the TCP connection, close with a code or go silent. The live connection can be driven from the test as
// well. Upgrades can be refused with a status and body. Every frame is journaled per connection, in order (the client's
// pings and pongs when its next frame arrives).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

// One thing the stand-in does on a connection.
using BybitWsAction = StreamAction;
using BybitWsFrame = StreamFrame;

struct BybitWsPlan {
    bool refuse_login = false;  // answer the login with success false even when it is right
    bool refuse_subscription = false;
    // Refuses a subscription of executions alone ("Invalid topic: execution.linear"), which then pushes nothing.
    bool refuse_executions = false;
    std::chrono::milliseconds subscription_reply_delay{0};  // how long the subscription's answer is held back
    bool answer_pings = true;
    std::vector<BybitWsAction> after_subscription;
};

class BybitPrivateStandIn : public ScriptedStandIn<BybitPrivateStandIn, BybitWsPlan> {
public:
    BybitPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~BybitPrivateStandIn();

    // "wss://127.0.0.1:<port>/v5/private"
    std::string url() const;

    // Acts on every open connection logged in with `api_key`; how many it reached.
    std::size_t act_on(std::string_view api_key, const BybitWsAction& action);
    // Another account whose key and secret log in.
    void add_account(std::string api_key, std::string api_secret);
    // Pushes `text` on every open connection subscribed to `topic` or to one of its market forms ("order" also
    // reaches "order.linear"), and when `api_key` is given only on those logged in with it; how many it reached.
    std::size_t publish(std::string_view topic, const std::string& text, std::string_view api_key = {});

    void refuse_upgrades(unsigned status, std::string body);
    void accept_upgrades();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
