#pragma once

// The log lines of Bybit's order stream (zq_core/client/ws/stream_lines.h), under "bybit::ws::client": "Connecting
// to <address>...", "Connected to <address>", "Sending websocket message: Text(...)" (the login's arguments
// withheld), "Sent websocket message successfully", "Sent heartbeat" (queued), "Received message: ...", "Received
// PING frame: ...", "Responded with an empty PONG frame", "Connection closed (received CLOSE frame): bye (1000)",
// "Connection closed: <error>", "Websocket sender task has been exited" (WARN when a connection is given up, INFO
// when the stream is closed), "Connection stalled: nothing received for 60s", "Login refused by Bybit: <ret_msg>",
// "Request refused by Bybit: <ret_msg>"; under "bybit::ws::client::private", one line per failed reconnection
// attempt: "Failed to reconnect (attempt 2): Connection rejected: maintenance; trying again in 2s".

#include <chrono>
#include <string>
#include <string_view>

#include "platform/net/ws/error.h"

namespace zq_core::client::ws {
struct StreamLines;
}  // namespace zq_core::client::ws

namespace ri_vevizidav::bybit::ws {

inline constexpr std::string_view order_stream_target = "bybit::ws::client";

extern const zq_core::client::ws::StreamLines order_stream_lines;

// Why an opening of the order stream failed, in its own words: "Connection rejected: <body>" (or "Unknown
// reason"), "Login refused by Bybit: <ret_msg>", "Subscription refused by Bybit: <ret_msg>", the text of
// `order_stream_unanswered`, else "Failed to connect: <WebSocket error>". `limit` is the opening's answer limit.
std::string order_stream_failure(const platform::net::ws::WsError& error, std::chrono::nanoseconds limit);

// "No answer to the login and subscription within 10s".
std::string order_stream_unanswered(std::chrono::nanoseconds limit);

}  // namespace ri_vevizidav::bybit::ws
