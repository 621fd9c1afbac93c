#pragma once

// The log target of the private-stream client, its own lines (stream_lines.h), and the lines written around every
// outbound message, shared by the writer task and the login frames the stream sends on each new connection. Each
// goes through the builder's table of lines.

#include <string>
#include <string_view>

#include "platform/net/ws/error.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/stream_lines.h"

namespace zq_core::client::ws {

inline constexpr std::string_view log_target = "zq_core::client::ws::exchange_client";

// Before the message goes out: its kind and content ("Text(\"...\")"), a login withheld.
void log_sending(const std::string& client_id, const WsOutboundMessage& item, const WsMessageBuilder& builder);

// After it went out, by purpose: "[id] Sent heartbeat: Ping frame", "[id] Sent authentication" (never the
// message), "[id] Sent subscription: <message as the builder shows it>", "[id] Sent unsubscription: ...".
void log_sent(const std::string& client_id, const WsOutboundMessage& item, const WsMessageBuilder& builder);

// "[id]: Failed to send message to the websocket stream: <error>".
void log_send_failure(const std::string& client_id, const platform::net::ws::WsError& error,
                      const WsMessageBuilder& builder);

}  // namespace zq_core::client::ws
