#pragma once

// A private exchange stream on the loopback WebSocket server (TLS with the test CA), for the WebSocket
// exchange-client tests and benchmarks. Its little protocol, in text frames:
//   "sub:<topic>"   answered "ok:<topic>", or "no:<topic>:<reason>" for a refused topic, or not at all for an
//                   ignored one;
//   "unsub:<topic>" answered "unok:<topic>" (or not at all for an ignored topic);
//   "ping"          answered "pong" (unless told not to).
// Everything else is only recorded. The test pushes frames, closes and drops to the latest connection, and can
// leave connections silent.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ws/message.h"
#include "support/test_ca.h"
#include "support/ws_server.h"

namespace support {

class WsExchangeStandIn {
public:
    explicit WsExchangeStandIn(const TestCa& ca);
    ~WsExchangeStandIn();

    WsServer& server() { return *server_; }
    std::string url(const std::string& path = "/private") const { return server_->url(path); }

    // Sends to the latest connection (in order with its answers).
    void send(platform::net::ws::Message message);
    // Sends `count` copies of a text back to back to the latest connection.
    void flood(std::string text, std::size_t count);
    // A Close frame with code and reason to the latest connection.
    void close(std::uint16_t code = 1000, std::string reason = {});
    // Ends the latest connection's TCP connection without a close frame.
    void drop();

    // The next `count` connections are upgraded and then left silent, as a peer that vanished without closing:
    // nothing is read (so pings get no pong), answered or sent.
    void silence_next(std::size_t count = 1);
    // Whether "ping" is answered (true at first); unanswered, the connections still read, so the WebSocket layer
    // answers Ping frames with Pong frames, as a venue whose stream has stopped may.
    void answer_pings(bool answered);

    void refuse_topic(const std::string& topic, const std::string& reason);
    void ignore_topic(const std::string& topic);
    // Answers subscriptions of this topic again.
    void answer_topic(const std::string& topic);

    std::size_t connections() const { return server_->connections(); }
    std::vector<platform::net::ws::Message> frames(std::size_t connection) const { return server_->frames(connection); }
    // The text frames of a connection, in order.
    std::vector<std::string> texts(std::size_t connection) const;
    bool wait_until(const std::function<bool()>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<WsServer> server_;
};

}  // namespace support
