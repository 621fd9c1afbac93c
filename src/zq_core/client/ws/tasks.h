#pragma once

// The tasks that carry a private connection once it is open. Each ends when the client's close signal fires
// (the handle is gone), and holds `alive` until it has.

#include <memory>
#include <optional>
#include <string>

#include "platform/async/backpressured_broadcast.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/reconnecting_stream.h"
#include "zq_core/client/ws/retry_config.h"

namespace zq_core::client::ws::detail {

// Reads the stream: control frames are handled here (an extra empty pong is queued for a ping), every other
// message goes to the inbound channel, waiting while it is full or no receiver is active.
platform::async::Awaitable<void> reader_task(std::string client_id, std::shared_ptr<ReconnectingStream> stream,
                                             platform::async::UnboundedSender<WsOutboundMessage> outbound,
                                             platform::async::BackpressuredSender<SharedMessage> inbound,
                                             std::shared_ptr<const WsMessageBuilder> builder,
                                             platform::async::StopToken close, std::shared_ptr<const void> alive);

// Sends the outbound queue in order until the close signal, then closes the stream with a Close frame.
platform::async::Awaitable<void> writer_task(std::string client_id, std::shared_ptr<ReconnectingStream> stream,
                                             platform::async::QueueReceiver<WsOutboundMessage> outbound,
                                             std::shared_ptr<const WsMessageBuilder> builder,
                                             platform::async::StopToken close, std::shared_ptr<const void> alive);

// Queues an empty Ping frame (unless the builder sends none) and the builder's ping message every interval (the
// keep-alive's the venue asked of the connection, where the builder tells one), the first at once or one interval in
// (the builder's choice); skips a beat while the previous one is still queued, and ends when the queue refuses.
platform::async::Awaitable<void> heartbeat_task(std::string client_id,
                                                platform::async::UnboundedSender<WsOutboundMessage> outbound,
                                                std::shared_ptr<const WsMessageBuilder> builder, HeartbeatConfig config,
                                                platform::async::StopToken close, std::shared_ptr<const void> alive);

}  // namespace zq_core::client::ws::detail
