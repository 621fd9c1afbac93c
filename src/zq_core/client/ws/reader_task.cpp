#include "platform/async/race.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/tasks.h"

namespace zq_core::client::ws::detail {

using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

platform::async::Awaitable<void> read_loop(const std::string& id, ReconnectingStream& stream,
                                           const platform::async::UnboundedSender<WsOutboundMessage>& outbound,
                                           platform::async::BackpressuredSender<Message>& inbound) {
    for (;;) {
        auto item = co_await stream.next();
        if (!item) co_return;  // closed by the client
        if (!*item) {
            KN_LOG_ERROR(log_target, "[{}]: Failed to receive message from the websocket stream: {}", id,
                         item->error().display());
            continue;
        }
        auto& message = **item;
        switch (message.kind) {
            case MessageKind::ping:
                // The WebSocket layer has answered with an echo already; this empty pong is the exchange's.
                KN_LOG_DEBUG(log_target, "[{}] Received Ping frame", id);
                if (outbound.send(WsOutboundMessage::heartbeat(Message::pong()))) {
                    KN_LOG_DEBUG(log_target, "[{}] Sent a Pong frame", id);
                } else {
                    KN_LOG_ERROR(
                        log_target,
                        "[{}] Failed to send pong message to the websocket server: sending on a closed channel", id);
                }
                break;
            case MessageKind::pong: KN_LOG_DEBUG(log_target, "[{}] Received Pong frame", id); break;
            case MessageKind::close:
                // A server's close is a disconnect: the next read reconnects, logs in and resubscribes.
                KN_LOG_INFO(log_target, "[{}] Received Close frame, closing this websocket connection", id);
                break;
            default: {
                KN_LOG_DEBUG(log_target, "[{}] Received websocket message channel_length: {}, msg: {}", id,
                             inbound.len(), message_display(message));
                if (!co_await inbound.send(std::move(message))) {
                    KN_LOG_DEBUG(log_target,
                                 "[{}] Failed to forward message to the message reader channel: sending into a closed "
                                 "channel (this could be because of no receiver yet)",
                                 id);
                }
            }
        }
    }
}

}  // namespace

platform::async::Awaitable<void> reader_task(std::string client_id, std::shared_ptr<ReconnectingStream> stream,
                                             platform::async::UnboundedSender<WsOutboundMessage> outbound,
                                             platform::async::BackpressuredSender<Message> inbound,
                                             platform::async::StopToken close,
                                             [[maybe_unused]] std::shared_ptr<const void> alive) {
    co_await platform::async::race(platform::async::RaceStart::InOrder, close.wait(),
                                   read_loop(client_id, *stream, outbound, inbound));
}

}  // namespace zq_core::client::ws::detail
