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

class OkxPrivateStandIn {
public:
    OkxPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase);
    ~OkxPrivateStandIn();
    OkxPrivateStandIn(const OkxPrivateStandIn&) = delete;
    OkxPrivateStandIn& operator=(const OkxPrivateStandIn&) = delete;

    // "wss://127.0.0.1:<port>"; the stream is served on any path (":8443/ws/v5/private" is overridden to it).
    std::string origin() const;

    void plan(OkxWsPlan plan);
    // Acts on the latest connection; false when there is none open.
    bool act(OkxWsAction action);
    bool push(std::string text) { return act(OkxWsAction::push(std::move(text))); }

    std::size_t connections() const;
    std::vector<OkxWsFrame> journal(std::size_t connection) const;
    // The client's text frames of a connection, in order.
    std::vector<std::string> client_texts(std::size_t connection) const;
    bool open(std::size_t connection) const;
    // Logins whose signature, key, passphrase or timestamp was wrong.
    std::size_t bad_logins() const;

    bool wait_until(const std::function<bool(const OkxPrivateStandIn&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
