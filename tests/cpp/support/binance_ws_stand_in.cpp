/*
 * Serves a user-data stream whose only reply of its own is a Close frame with code 1000 to a
 * client's Close.
 */
#include "support/binance_ws_stand_in.h"

namespace support {

using platform::net::ws::Message;
using platform::net::ws::MessageKind;

BinanceUserStreamStandIn::BinanceUserStreamStandIn(const TestCa& ca) {
    serve_frames_with(ca, {[](Connection& connection, const Message& frame, const platform::json::Value*) {
                          if (frame.kind == MessageKind::close) connection.act(StreamAction::close(1000));
                      }});
}

// Serving is stopped in this destructor, before the base classes are destroyed.
BinanceUserStreamStandIn::~BinanceUserStreamStandIn() { stop_serving(); }

std::vector<std::string> BinanceUserStreamStandIn::paths() const {
    std::vector<std::string> out;
    for (const auto& handshake : server().handshakes()) out.push_back(handshake.target);
    return out;
}

}  // namespace support
