#pragma once

// The item of a private stream's outbound queue: one WebSocket message and what it is sent for. The purpose
// only chooses the writer's log line; every item is sent the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/net/ws/message.h"
#include "platform/text/debug.h"
#include "zq_core/domain/subscription_message.h"

namespace zq_core::client::ws {

struct WsOutboundMessage {
    enum class Kind : std::uint8_t { Heartbeat, Authentication, Subscription, Unsubscription, Reconnect };

    Kind kind = Kind::Heartbeat;
    platform::net::ws::Message message;
    // Held until the writer has taken the item: a producer keeping a weak reference learns whether its item is
    // still queued (the heartbeat skips a beat while its previous one waits).
    std::shared_ptr<const void> receipt;
    // The entry a subscription or unsubscription is sent for (its confirmation is read against it).
    domain::SubscriptionMessage entry;
    // A subscription whose refusal leaves the connection up (SubscriptionSet::allow_refusal).
    bool may_be_refused = false;

    static WsOutboundMessage heartbeat(platform::net::ws::Message m) { return {Kind::Heartbeat, std::move(m)}; }
    static WsOutboundMessage authentication(platform::net::ws::Message m) {
        return {Kind::Authentication, std::move(m)};
    }
    static WsOutboundMessage subscription(platform::net::ws::Message m, domain::SubscriptionMessage entry = {}) {
        return {Kind::Subscription, std::move(m), nullptr, std::move(entry)};
    }
    static WsOutboundMessage unsubscription(platform::net::ws::Message m) {
        return {Kind::Unsubscription, std::move(m)};
    }
    // A Close frame asked for by the client's owner: the connection ends and the stream opens a new one.
    static WsOutboundMessage reconnect() {
        return {Kind::Reconnect, platform::net::ws::Message::close(1000, "reconnecting")};
    }

    // The wrapped message, unchanged, whatever the purpose.
    platform::net::ws::Message into_message() && { return std::move(message); }

    friend bool operator==(const WsOutboundMessage& a, const WsOutboundMessage& b) {
        return a.kind == b.kind && a.message == b.message;
    }
};

// "Heartbeat", "Authentication", "Subscription", "Unsubscription".
const char* kind_name(WsOutboundMessage::Kind kind);

// A message as the logs show it: a text's text; a binary payload, a close reason or a control payload as
// text when it is valid UTF-8, else "Binary Data<length=N>".
std::string message_display(const platform::net::ws::Message& message);

// A Close frame as the logs show it: "<reason> (<code>)", or "No reason" without a code.
std::string close_display(const platform::net::ws::Message& message);

// What a sent heartbeat shows: "Ping frame", "Pong frame", a text's text, nothing for other kinds.
std::string heartbeat_display(const platform::net::ws::Message& message);

}  // namespace zq_core::client::ws

// The purpose only: the message may be a login and never shows.
template <>
struct platform::text::Debug<zq_core::client::ws::WsOutboundMessage> {
    static void write(std::string& out, const zq_core::client::ws::WsOutboundMessage& m) {
        out += zq_core::client::ws::kind_name(m.kind);
        out += "(..)";
    }
};
