#pragma once

// The log lines of Bybit's order stream (zq_core/client/ws/stream_lines.h), under "bybit::ws::client": "Connecting
// to <address>...", "Connected to <address>", "Sending websocket message: Text(...)" (the login's arguments
// withheld), "Sent websocket message successfully", "Sent heartbeat" (queued), "Received message: ...", "Received
// PING frame: ...", "Responded with an empty PONG frame", "Connection closed (received CLOSE frame): bye (1000)",
// "Connection closed: <error>", "Websocket sender task has been exited", "Connection stalled: nothing received for
// 60s", "Login refused by Bybit: <ret_msg>", "Request refused by Bybit: <ret_msg>".

#include <string_view>

namespace zq_core::client::ws {
struct StreamLines;
}  // namespace zq_core::client::ws

namespace ri_vevizidav::bybit::ws {

inline constexpr std::string_view order_stream_target = "bybit::ws::client";

extern const zq_core::client::ws::StreamLines order_stream_lines;

}  // namespace ri_vevizidav::bybit::ws
