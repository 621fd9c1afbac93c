#pragma once

// The log lines of Bybit's order stream (zq_core/client/ws/stream_lines.h), under "bybit::ws::client": "Connecting
// to <address>...", "Connected to <address>", "Sending websocket message: Text(...)" (the login's arguments
// withheld), "Sent websocket message successfully", "Sent heartbeat" (queued), "Received message: ...", "Received
// PING frame: ...", "Responded with an empty PONG frame", "Connection closed (received CLOSE frame): bye (1000)",
// "Connection closed: <error>", "Websocket sender task has been exited" (WARN when a connection is given up, INFO
// when the stream is closed), "Connection stalled: nothing received for 60s", "Login refused by Bybit: <ret_msg>",
// "Request refused by Bybit: <ret_msg>"; under "bybit::ws::client::private", one line per failed reconnection
// attempt: "Failed to reconnect (attempt 2): Connection rejected: maintenance; trying again in 2s".

#include <string_view>

namespace zq_core::client::ws {
struct StreamLines;
}  // namespace zq_core::client::ws

namespace ri_vevizidav::bybit::ws {

inline constexpr std::string_view order_stream_target = "bybit::ws::client";
// The name the order stream's failures are told in (zq_core/client/ws/order_stream.h: order_stream_error).
inline constexpr std::string_view order_stream_exchange = "Bybit";

extern const zq_core::client::ws::StreamLines order_stream_lines;

}  // namespace ri_vevizidav::bybit::ws
