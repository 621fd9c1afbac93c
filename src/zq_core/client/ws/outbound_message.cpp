/*
 * Renders outbound messages and their purpose as text, each function working from its argument
 * alone, so they share no state and need no call order. Text payloads pass through as they are,
 * while message_display sends other content through a UTF-8 check first.
 */
#include "zq_core/client/ws/outbound_message.h"

#include <fmt/format.h>

#include "platform/text/utf8.h"

namespace zq_core::client::ws {

using platform::net::ws::Message;
using platform::net::ws::MessageKind;

const char* kind_name(WsOutboundMessage::Kind kind) {
    switch (kind) {
        case WsOutboundMessage::Kind::Heartbeat: return "Heartbeat";
        case WsOutboundMessage::Kind::Authentication: return "Authentication";
        case WsOutboundMessage::Kind::Subscription: return "Subscription";
        case WsOutboundMessage::Kind::Unsubscription: return "Unsubscription";
        case WsOutboundMessage::Kind::Reconnect: return "Reconnect";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Heartbeat";
}

namespace {

std::string payload_display(const std::string& payload) {
    if (platform::text::is_valid_utf8(payload)) return payload;
    // The length counts bytes: the two bytes C3 28 are invalid UTF-8 and give "Binary
    // Data<length=2>".
    return fmt::format("Binary Data<length={}>", payload.size());
}

}  // namespace

std::string message_display(const Message& message) {
    if (message.kind == MessageKind::text) return message.payload;
    // The close code is left out here; close_display includes it.
    if (message.kind == MessageKind::close) return payload_display(message.close_reason);
    return payload_display(message.payload);
}

std::string close_display(const Message& message) {
    // Code 0 means no code, and any reason text is then dropped.
    if (message.close_code == 0) return "No reason";
    // Code 1000 with reason "reconnecting" gives "reconnecting (1000)".
    return message.close_reason + " (" + std::to_string(message.close_code) + ")";
}

std::string heartbeat_display(const Message& message) {
    switch (message.kind) {
        case MessageKind::ping: return "Ping frame";
        case MessageKind::pong: return "Pong frame";
        case MessageKind::text: return message.payload;
        // A close frame lands here and yields an empty string.
        default: return {};
    }
}

}  // namespace zq_core::client::ws
