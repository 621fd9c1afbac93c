#pragma once

// A local Binance user-data stream stand-in on the loopback WebSocket server (WSS, certificate from a TestCa).
// It accepts any "/ws/<listen key>" or "/eoptions/ws/<listen key>" upgrade (the path of each is recorded, so a
// test sees which key every connection used), answers a client's Close frame with one, and otherwise sends what
// the test asks on the latest connection: text and binary messages, a Close frame, or a TCP drop.

#include <string>
#include <vector>

#include "platform/net/ws/message.h"
#include "support/scripted_stream.h"
#include "support/test_ca.h"

namespace support {

class BinanceUserStreamStandIn : public ScriptedStandIn<BinanceUserStreamStandIn> {
public:
    explicit BinanceUserStreamStandIn(const TestCa& ca);
    ~BinanceUserStreamStandIn();

    // On the latest connection; false when it is closed.
    bool send(platform::net::ws::Message message) { return act(StreamAction::send(std::move(message))); }
    // Closes the latest connection's TCP connection without a close frame.
    bool drop() { return act(StreamAction::drop()); }

    // The request path of each connection upgraded so far.
    std::vector<std::string> paths() const;
};

}  // namespace support
