#pragma once

// The writing side of one connection, a task of its own: it writes the outbound queue to the socket in order,
// one flushed message at a time (a failed write is logged and the next message taken), and queues
// {"op":"ping"} every heartbeat period, the first one period after the start. It stops when the exit signal
// fires or its sender is dropped (WARN "Websocket sender task has been exited"); messages still queued are
// dropped and later sends on the queue fail.

#include <chrono>
#include <variant>

#include "platform/async/oneshot.h"
#include "platform/async/queue.h"
#include "platform/net/ws/client.h"

namespace bybit::ws::client {

void spawn_connection_task(platform::net::ws::Writer writer,
                           platform::async::QueueSender<platform::net::ws::Message> heartbeat_sender,
                           platform::async::OneshotReceiver<std::monostate> exit_signal,
                           platform::async::QueueReceiver<platform::net::ws::Message> queue,
                           std::chrono::milliseconds heartbeat_interval);

}  // namespace bybit::ws::client
