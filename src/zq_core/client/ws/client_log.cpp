#include "zq_core/client/ws/client_log.h"

#include "platform/log/log.h"

namespace zq_core::client::ws {

void log_sent(const std::string& client_id, const WsOutboundMessage& item, const WsMessageBuilder& builder) {
    switch (item.kind) {
        case WsOutboundMessage::Kind::Heartbeat:
            KN_LOG_DEBUG(log_target, "[{}] Sent heartbeat: {}", client_id, heartbeat_display(item.message));
            break;
        case WsOutboundMessage::Kind::Authentication:
            KN_LOG_INFO(log_target, "[{}] Sent authentication", client_id);
            break;
        case WsOutboundMessage::Kind::Subscription:
            KN_LOG_INFO(log_target, "[{}] Sent subscription: {}", client_id, builder.shown_subscription(item.message));
            break;
        case WsOutboundMessage::Kind::Unsubscription:
            KN_LOG_INFO(log_target, "[{}] Sent unsubscription: {}", client_id,
                        builder.shown_subscription(item.message));
            break;
        case WsOutboundMessage::Kind::Reconnect:
            KN_LOG_INFO(log_target, "[{}] Sent a Close frame to reconnect", client_id);
            break;
    }
}

void log_send_failure(const std::string& client_id, const platform::net::ws::WsError& error) {
    KN_LOG_ERROR(log_target, "[{}]: Failed to send message to the websocket stream: {}", client_id, error.display());
}

}  // namespace zq_core::client::ws
