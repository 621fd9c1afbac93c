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
                                           platform::async::BackpressuredSender<Message>& inbound,
                                           const StreamLines& lines) {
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
                if (logged(lines.received_ping)) log_line(lines.received_ping, id, message_display(message));
                if (outbound.send(WsOutboundMessage::heartbeat(Message::pong()))) {
                    log_line(lines.sent_pong, id);
                } else {
                    KN_LOG_ERROR(
                        log_target,
                        "[{}] Failed to send pong message to the websocket server: sending on a closed channel", id);
                }
                break;
            case MessageKind::pong:
                if (logged(lines.received_pong)) log_line(lines.received_pong, id, message_display(message));
                break;
            case MessageKind::close:
                // A server's close is a disconnect: the next read reconnects, logs in and resubscribes.
                log_line(lines.received_close, id, close_display(message));
                break;
            default: {
                if (logged(lines.received)) log_line(lines.received, id, inbound.len(), message_display(message));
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
                                             std::shared_ptr<const WsMessageBuilder> builder,
                                             platform::async::StopToken close,
                                             [[maybe_unused]] std::shared_ptr<const void> alive) {
    co_await platform::async::race(platform::async::RaceStart::InOrder, close.wait(),
                                   read_loop(client_id, *stream, outbound, inbound, builder->log_lines()));
}

}  // namespace zq_core::client::ws::detail
