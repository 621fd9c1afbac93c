#pragma once

// A local Binance user-data stream stand-in on the loopback WebSocket server (WSS, certificate from a TestCa).
// It accepts any "/ws/<listen key>" or "/eoptions/ws/<listen key>" upgrade (the path of each is recorded, so a
// test sees which key every connection used), answers a client's Close frame with one, and otherwise sends what
// the test asks on the latest connection: text and binary messages, a Close frame, or a TCP drop.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ws/message.h"
#include "support/test_ca.h"

namespace support {

class BinanceUserStreamStandIn {
public:
    explicit BinanceUserStreamStandIn(const TestCa& ca);
    ~BinanceUserStreamStandIn();
    BinanceUserStreamStandIn(const BinanceUserStreamStandIn&) = delete;
    BinanceUserStreamStandIn& operator=(const BinanceUserStreamStandIn&) = delete;

    // "wss://127.0.0.1:<port>" (the origin the stream hosts are redirected to).
    std::string origin() const;

    // On the latest connection; false when it is closed.
    bool send(platform::net::ws::Message message);
    bool push(std::string text) { return send(platform::net::ws::Message::text(std::move(text))); }
    // Closes the latest connection's TCP connection without a close frame.
    bool drop();

    // Connections upgraded so far, the request path of each, and whether one is still open.
    std::size_t connections() const;
    std::vector<std::string> paths() const;
    bool open(std::size_t connection) const;

    // Waits until the predicate holds; false on timeout.
    bool wait_until(const std::function<bool(const BinanceUserStreamStandIn&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace support
