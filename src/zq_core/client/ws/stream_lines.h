#pragma once

// The log lines of a stream's own mechanics (opening, sending, reading, heartbeat, silence, answers, closing), as
// data: every stream of the framework writes the lines of its builder's table (WsMessageBuilder::log_lines), so a
// stream that keeps texts of its own (Bybit's order stream) gets them without a mechanism of its own.
//
//     log_line(lines.connected, id, shown, address);   // "Connected to wss://..." for the order stream, nothing here
//
// A line's format is an {fmt} format whose arguments are {0}, the stream's id, then what the line's comment names;
// a format may leave any argument out. An empty format writes nothing. Where an argument costs something to build,
// the caller asks `logged(line)` first.

#include <string_view>

#include <fmt/format.h>

#include "platform/log/log.h"

namespace zq_core::client::ws {

struct StreamLine {
    platform::log::Level level = platform::log::Level::Debug;
    std::string_view target;
    std::string_view format;
};

struct StreamLines {
    // Opening a connection: {1} the address as shown (scheme, host and port), {2} the whole address.
    StreamLine connecting;
    StreamLine connect_failed;
    StreamLine connected;
    // Before a message goes out: {1} its kind and content; a login shows `withheld_login` instead.
    StreamLine sending;
    std::string_view withheld_login;
    // After a message went out: {1} what the heartbeat carried, or the (un)subscription as the builder shows it.
    StreamLine sent_heartbeat;
    StreamLine sent_authentication;
    StreamLine sent_subscription;
    StreamLine sent_unsubscription;
    StreamLine sent_reconnect;
    StreamLine send_failed;  // {1} the error
    // A heartbeat queued.
    StreamLine heartbeat_queued;
    // Read: {1} the inbound channel's length, {2} the message; a Ping's, Pong's or Close's {1}: its payload, or
    // for a Close "<reason> (<code>)" ("No reason" without a code).
    StreamLine received;
    StreamLine received_ping;
    StreamLine sent_pong;
    StreamLine received_pong;
    StreamLine received_close;
    // The connection failed under the reader: {1} the error.
    StreamLine dropped;
    // A connection given up (dropped, stalled or replaced).
    StreamLine released;
    // A reconnection attempt failed (the one line of each: the opening's own failure line is not written then): {1}
    // the attempt's number since the drop, {2} why (the builder's `shown_failure`), {3} the pause before the next.
    StreamLine reconnect_failed;
    // A reconnection held back, the connection having dropped soon after it opened (the waits go on growing): {1}
    // how long it was up, {2} the pause before the attempt.
    StreamLine reconnect_held;
    // Nothing arrived for the silence limit: {1} the limit.
    StreamLine stalled;
    // The opening's wait for an answer: {1} "login" or "subscription", {2} the limit; the exchange's refusal {1}.
    StreamLine no_answer;
    StreamLine login_refused;
    StreamLine subscription_refused;
    // A recorded entry queued again for a new connection: {1} the entry.
    StreamLine resubscribing;
    // A topic subscribed on the running stream: {1} the topic; its refusal {1} the error, {2} the exchange's text;
    // no answer in time {1} "subscribing to" or "unsubscribing from", {2} the topic.
    StreamLine subscribed;
    StreamLine topic_refused;
    StreamLine topic_timeout;
    StreamLine unsubscribed;
    // The client closed the stream: {1} the error of a failed close.
    StreamLine closed;
    StreamLine close_failed;
    // A recorded entry whose refusal leaves the connection up was refused on a new connection, the first time:
    // {1} the topic, {2} the exchange's text. The stream goes on without it (asked again at each connection).
    StreamLine refused_at_reconnect;
};

// The framework's own lines, under its target "zq_core::client::ws::exchange_client".
extern const StreamLines exchange_client_lines;

// Whether `line` would be written: arguments that cost something to build are built only then.
inline bool logged(const StreamLine& line) {
    return !line.format.empty() && platform::log::enabled(line.level, line.target);
}

// Writes `line`, after `prefix`, with the stream's id and the arguments; nothing is formatted unless the line is
// logged.
template <class... Args>
void log_prefixed_line(std::string_view prefix, const StreamLine& line, std::string_view id, const Args&... args) {
    if (line.format.empty()) return;
    KN_LOG(line.level, line.target, "{}{}", prefix, fmt::format(fmt::runtime(line.format), id, args...));
}

template <class... Args>
void log_line(const StreamLine& line, std::string_view id, const Args&... args) {
    log_prefixed_line({}, line, id, args...);
}

}  // namespace zq_core::client::ws
