#pragma once

// A local KuCoin private-stream stand-in on the loopback WebSocket server (WSS, certificate from a TestCa), with the
// token answers of its REST side (KucoinStandIn::serve_tokens hands the token request to `token_answer`).
//
// Every token answer carries a fresh token and names `advertised` as its instance server (the tests redirect that
// origin to this stand-in), unless a variant is queued: an empty server list, a server without "encrypt", a ws://
// endpoint. A connection is accepted only with a token it issued and a "connectId" of 32 lower-case hex digits
// (otherwise an error message and a dropped connection); it is welcomed, pings are answered with pongs of the same id,
// subscriptions and unsubscriptions acknowledged by their id ({"type":"ack"}) or, as the connection's plan says,
// refused ({"type":"error"}), or answered by the error of a stale token. After a subscription's acknowledgement the
// plan's actions follow (pushes, a drop, ...); the live connection can be driven from the test as well. Every frame is
// journaled per connection, in order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

struct KucoinWsPlan {
    bool refuse_subscription = false;
    // Answers the subscription with the connection's error of no id that KuCoin sends for a token gone stale:
    // {"code":401,"data":"token is expired","type":"error"}.
    bool expired_token = false;
    std::vector<StreamAction> after_subscription;
};

enum class KucoinTokenAnswer { Normal, NoServers, NoEncrypt, PlainEndpoint };

// The keep-alive a token answer names.
struct KucoinKeepAlive {
    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
};

class KucoinPrivateStandIn : public ScriptedStandIn<KucoinPrivateStandIn, KucoinWsPlan> {
public:
    // `advertised`: the endpoint token answers name ("wss://ws-api-spot.kucoin.com/").
    KucoinPrivateStandIn(const TestCa& ca, std::string advertised);
    ~KucoinPrivateStandIn();

    // The body of one token answer (the next queued variant's, else a normal one with a new token).
    std::string token_answer();
    void next_token_answer(KucoinTokenAnswer variant);
    // The "pingInterval" and "pingTimeout" of the token answers from now on; none: the recorded answer's (18000,
    // 10000).
    void keep_alive(std::optional<KucoinKeepAlive> keep_alive);
    std::vector<std::string> issued_tokens() const;

    // The token each accepted connection was opened with, in order.
    std::vector<std::string> connection_tokens() const;
    // The connection opened with `token`, once it is served (waits for it, at most `timeout`).
    std::optional<std::size_t> connection_of(const std::string& token,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Connections turned away for their token or connect id.
    std::size_t rejected() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
