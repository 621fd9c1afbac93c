/*
 * Words the log lines of a private stream and writes the ones around each outbound message. The
 * table gives events a level, a target and a numbered format, while the functions fetch their
 * table from the builder on each call, so the wording follows the builder and the arguments stay
 * the same. log_sending belongs before a send; log_sent or log_send_failure follows it, depending
 * on the outcome.
 */
#include "zq_core/client/ws/client_log.h"

#include "platform/text/debug.h"

namespace zq_core::client::ws {

namespace {

using platform::log::Level;

// Kind(content): Text("{\"op\":\"ping\"}"), Close(1000, "bye").
std::string message_debug(const platform::net::ws::Message& message) {
    // A close message is shown by its code and reason, other kinds by their payload, which still
    // gets its parentheses when it is empty.
    std::string out = platform::net::ws::kind_name(message.kind);
    out.push_back('(');
    if (message.kind == platform::net::ws::MessageKind::close) {
        out.append(std::to_string(message.close_code)).append(", ");
        platform::text::write_debug(out, message.close_reason);
    } else {
        platform::text::write_debug(out, message.payload);
    }
    out.push_back(')');
    return out;
}

}  // namespace

// The numbers in braces refer to the arguments of the logging call by position, so they must agree
// with every call that uses the entry; {0} is the client id throughout. An opening, for example,
// passes the id, the shortened address and the full address, and the connecting and connect_failed
// formats stop at {1}, which keeps the full address out of the log. Entries left as {} supply no
// text here.
const StreamLines exchange_client_lines{
    .connecting = {Level::Debug, log_target, "[{0}] Establishing websocket connection with '{1}'"},
    .connect_failed = {Level::Error, log_target, "[{0}] (establish) Failed to connect to the websocket server at {1}"},
    .connected = {},
    .sending = {},
    .withheld_login = {},
    .sent_heartbeat = {Level::Debug, log_target, "[{0}] Sent heartbeat: {1}"},
    .sent_authentication = {Level::Info, log_target, "[{0}] Sent authentication"},
    .sent_subscription = {Level::Info, log_target, "[{0}] Sent subscription: {1}"},
    .sent_unsubscription = {Level::Info, log_target, "[{0}] Sent unsubscription: {1}"},
    .sent_reconnect = {Level::Info, log_target, "[{0}] Sent a Close frame to reconnect"},
    .send_failed = {Level::Error, log_target, "[{0}]: Failed to send message to the websocket stream: {1}"},
    .heartbeat_queued = {},
    .received = {Level::Debug, log_target, "[{0}] Received websocket message channel_length: {1}, msg: {2}"},
    .received_ping = {Level::Debug, log_target, "[{0}] Received Ping frame"},
    .sent_pong = {Level::Debug, log_target, "[{0}] Sent a Pong frame"},
    .received_pong = {Level::Debug, log_target, "[{0}] Received Pong frame"},
    .received_close = {Level::Info, log_target, "[{0}] Received Close frame, closing this websocket connection"},
    .dropped = {},
    .released = {},
    .reconnect_failed = {Level::Error, log_target, "[{0}] Reconnection attempt {1} failed: {2}; trying again in {3}"},
    .reconnect_held = {Level::Warn, log_target,
                       "[{0}] The connection dropped {1} after it opened: reconnecting in {2}, the waits growing until "
                       "one stays up"},
    .stalled = {Level::Warn, log_target, "[{0}] Nothing received on the websocket stream for {1}, reconnecting"},
    .no_answer = {Level::Error, log_target, "[{0}] No answer to the {1} within {2}"},
    .login_refused = {Level::Error, log_target, "[{0}] Login refused by the exchange: {1}"},
    .subscription_refused = {Level::Error, log_target, "[{0}] Subscription refused by the exchange: {1}"},
    .resubscribing = {Level::Info, log_target, "[{0}] (establish) Sent a subscription message: {1}"},
    .subscribed = {Level::Info, log_target, "[{0}]: Successfully subscribed to topic '{1}'."},
    .topic_refused = {Level::Warn, log_target, "[{0}]: {1}"},
    .topic_timeout = {Level::Warn, log_target, "[{0}]: Timeout when {1} topic '{2}'."},
    .unsubscribed = {Level::Info, log_target, "[{0}]: Successfully unsubscribed from topic '{1}'."},
    .closed = {Level::Info, log_target, "[{0}]: Websocket stream closed successfully"},
    .close_failed = {Level::Error, log_target, "[{0}]: Failed to close websocket stream: {1}"},
    .refused_at_reconnect = {Level::Warn, log_target,
                             "[{0}] Topic '{1}' was refused by the exchange on a new connection ({2}): the stream goes "
                             "on without it, and asks it again at each connection"},
};

// The login is replaced by the table's own withheld_login text, so its credentials never reach the
// log through this line; every other kind is written out with its full content.
void log_sending(const std::string& client_id, const WsOutboundMessage& item, const WsMessageBuilder& builder) {
    const auto& lines = builder.log_lines();
    // Checked first because rendering the message copies and escapes its whole text, which would
    // be wasted when the line is not written.
    if (!logged(lines.sending)) return;
    // The decision rests on the item's kind and not on the frame's text, so a login has to be
    // queued as Authentication to be withheld.
    if (item.kind == WsOutboundMessage::Kind::Authentication) {
        log_line(lines.sending, client_id, lines.withheld_login);
    } else {
        log_line(lines.sending, client_id, message_debug(item.message));
    }
}

// The purpose recorded in the item picks the line, since the frames themselves may look alike: a
// login and a subscription can both be text.
void log_sent(const std::string& client_id, const WsOutboundMessage& item, const WsMessageBuilder& builder) {
    const auto& lines = builder.log_lines();
    switch (item.kind) {
        case WsOutboundMessage::Kind::Heartbeat:
            // The guard spares building the display text for a line that would not be written; the
            // subscription cases below do the same.
            if (logged(lines.sent_heartbeat))
                log_line(lines.sent_heartbeat, client_id, heartbeat_display(item.message));
            break;
        // Only the id is passed, so even a reworded table entry has no login content to print.
        case WsOutboundMessage::Kind::Authentication: log_line(lines.sent_authentication, client_id); break;
        case WsOutboundMessage::Kind::Subscription:
            // The builder decides how much of the frame is shown, here and for an unsubscription,
            // as it knows what the frame holds.
            if (logged(lines.sent_subscription))
                log_line(lines.sent_subscription, client_id, builder.shown_subscription(item.message));
            break;
        case WsOutboundMessage::Kind::Unsubscription:
            if (logged(lines.sent_unsubscription))
                log_line(lines.sent_unsubscription, client_id, builder.shown_subscription(item.message));
            break;
        case WsOutboundMessage::Kind::Reconnect: log_line(lines.sent_reconnect, client_id); break;
    }
}

void log_send_failure(const std::string& client_id, const platform::net::ws::WsError& error,
                      const WsMessageBuilder& builder) {
    // Passes the error's text but not the message that failed, so a login that could not be sent
    // stays out of the log here too.
    log_line(builder.log_lines().send_failed, client_id, error.display());
}

}  // namespace zq_core::client::ws
