#include "platform/async/race.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/tasks.h"

namespace zq_core::client::ws::detail {

namespace {

platform::async::Awaitable<void> write_loop(const std::string& id, ReconnectingStream& stream,
                                            platform::async::QueueReceiver<WsOutboundMessage>& outbound,
                                            const WsMessageBuilder& builder, const platform::async::StopToken& close) {
    for (;;) {
        auto item = co_await outbound.recv();
        if (!item) {
            // Every producer is gone: nothing will come any more. The client is one of them, so this is the
            // client's end (its close signal has fired) unless a producer was lost some other way.
            if (!close.stop_requested()) {
                KN_LOG_ERROR(log_target, "[{}]: Failed to receive message from the channel: {}", id,
                             item.error().display());
            }
            co_return;
        }
        log_sending(id, *item, builder);
        auto sent = co_await stream.send(item->message);
        if (sent) {
            log_sent(id, *item, builder);
        } else {
            log_send_failure(id, sent.error(), builder);
        }
    }
}

}  // namespace

platform::async::Awaitable<void> writer_task(std::string client_id, std::shared_ptr<ReconnectingStream> stream,
                                             platform::async::QueueReceiver<WsOutboundMessage> outbound,
                                             std::shared_ptr<const WsMessageBuilder> builder,
                                             platform::async::StopToken close,
                                             [[maybe_unused]] std::shared_ptr<const void> alive) {
    // The close signal is looked at first: once the owners are gone nothing more is written.
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, close.wait(),
                                                  write_loop(client_id, *stream, outbound, *builder, close));
    // The queue closes when its last producer goes, and the client's end fires the signal just before its own
    // producer goes: the loop may meet the closed queue before the race has seen the signal. The stream is
    // closed all the same, or the connection would end without its Close frame.
    if (outcome.index() != 0 && !close.stop_requested()) co_return;
    auto closed = co_await stream->close();
    const auto& lines = builder->log_lines();
    if (closed) {
        log_prefixed_line(stream->line_prefix(), lines.closed, client_id);
    } else {
        log_prefixed_line(stream->line_prefix(), lines.close_failed, client_id, closed.error().display());
    }
}

}  // namespace zq_core::client::ws::detail
