#include <span>
#include <vector>

#include "platform/async/race.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/tasks.h"

namespace zq_core::client::ws::detail {

using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

// Hands the received messages to the receivers, all at once (they are woken once for them), waiting while the
// channel is full or no receiver is active.
platform::async::Awaitable<void> forward(const std::string& id,
                                         platform::async::BackpressuredSender<SharedMessage>& inbound,
                                         std::vector<SharedMessage>& messages) {
    if (messages.empty()) co_return;
    const auto sent = co_await inbound.send_all(std::span<SharedMessage>(messages));
    for (auto unsent = sent; unsent < messages.size(); ++unsent) {
        KN_LOG_DEBUG(log_target,
                     "[{}] Failed to forward message to the message reader channel: sending into a closed "
                     "channel (this could be because of no receiver yet)",
                     id);
    }
    messages.clear();
}

// Handles a control frame: an extra empty pong for a ping; a close is a disconnect the next read mends.
void handle_control(const std::string& id, const Message& message,
                    const platform::async::UnboundedSender<WsOutboundMessage>& outbound, const StreamLines& lines,
                    std::string_view prefix) {
    switch (message.kind) {
        case MessageKind::ping:
            // The WebSocket layer has answered with an echo already; this empty pong is the exchange's.
            if (logged(lines.received_ping)) log_line(lines.received_ping, id, message_display(message));
            if (outbound.send(WsOutboundMessage::heartbeat(Message::pong()))) {
                log_line(lines.sent_pong, id);
            } else {
                KN_LOG_ERROR(log_target,
                             "[{}] Failed to send pong message to the websocket server: sending on a closed channel",
                             id);
            }
            break;
        case MessageKind::pong:
            if (logged(lines.received_pong)) log_line(lines.received_pong, id, message_display(message));
            break;
        default:
            // A server's close is a disconnect: the next read reconnects, logs in and resubscribes.
            log_prefixed_line(prefix, lines.received_close, id, close_display(message));
            break;
    }
}

platform::async::Awaitable<void> read_loop(const std::string& id, ReconnectingStream& stream,
                                           const platform::async::UnboundedSender<WsOutboundMessage>& outbound,
                                           platform::async::BackpressuredSender<SharedMessage>& inbound,
                                           const StreamLines& lines) {
    std::vector<ReconnectingStream::Item> items;
    std::vector<SharedMessage> messages;  // to forward, in order
    for (;;) {
        items.clear();
        if (!co_await stream.next_batch(items)) co_return;  // closed by the client
        for (auto& item : items) {
            if (!item) {
                co_await forward(id, inbound, messages);
                KN_LOG_ERROR(log_target, "[{}]: Failed to receive message from the websocket stream: {}", id,
                             item.error().display());
                continue;
            }
            auto& message = *item;
            if (message.kind == MessageKind::text || message.kind == MessageKind::binary) {
                if (logged(lines.received)) {
                    log_line(lines.received, id, inbound.len() + messages.size(), message_display(message));
                }
                messages.push_back(std::make_shared<const Message>(std::move(message)));
                continue;
            }
            // A control frame is handled after the messages before it have been forwarded.
            co_await forward(id, inbound, messages);
            handle_control(id, message, outbound, lines, stream.line_prefix());
        }
        co_await forward(id, inbound, messages);
    }
}

}  // namespace

platform::async::Awaitable<void> reader_task(std::string client_id, std::shared_ptr<ReconnectingStream> stream,
                                             platform::async::UnboundedSender<WsOutboundMessage> outbound,
                                             platform::async::BackpressuredSender<SharedMessage> inbound,
                                             std::shared_ptr<const WsMessageBuilder> builder,
                                             platform::async::StopToken close,
                                             [[maybe_unused]] std::shared_ptr<const void> alive) {
    co_await platform::async::race(platform::async::RaceStart::InOrder, close.wait(),
                                   read_loop(client_id, *stream, outbound, inbound, builder->log_lines()));
}

}  // namespace zq_core::client::ws::detail
