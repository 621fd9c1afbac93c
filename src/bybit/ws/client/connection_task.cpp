#include "bybit/ws/client/connection_task.h"

#include "bybit/ws/client/messages.h"
#include "platform/async/race.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"

namespace bybit::ws::client {

namespace {

constexpr std::string_view log_target = "bybit::ws::client";

namespace async = platform::async;
namespace ws = platform::net::ws;

async::Awaitable<void> heartbeat(async::QueueSender<ws::Message> sender, std::chrono::milliseconds period) {
    async::Interval timer(co_await boost::asio::this_coro::executor, period, async::MissedTickBehavior::Burst);
    co_await timer.tick();  // the first tick is due at once
    for (;;) {
        co_await timer.tick();
        auto sending = sender.send(build_ping_message());
        auto sent = co_await std::move(sending);
        if (sent) {
            KN_LOG_DEBUG(log_target, "Sent heartbeat");
        } else {
            KN_LOG_ERROR(log_target, "Failed to send heartbeat: {}", sent.error().display());
        }
    }
}

// Ends when every sender is gone and the queue is empty.
async::Awaitable<void> pump(ws::Writer writer, async::QueueReceiver<ws::Message> queue) {
    for (;;) {
        auto receiving = queue.recv();
        auto message = co_await std::move(receiving);
        if (!message) co_return;
        KN_LOG_DEBUG(log_target, "Sending websocket message: {}", shown_message(*message));
        auto sending = writer.send(std::move(*message));
        auto sent = co_await std::move(sending);
        if (sent) {
            KN_LOG_DEBUG(log_target, "Sent websocket message successfully");
        } else {
            KN_LOG_ERROR(log_target, "Failed to send websocket message: {}", sent.error().display());
        }
    }
}

async::Awaitable<void> wait_exit(async::OneshotReceiver<std::monostate> exit_signal) {
    auto receiving = exit_signal.recv();
    (void)co_await std::move(receiving);
}

async::Awaitable<void> connection_task(ws::Writer writer, async::QueueSender<ws::Message> heartbeat_sender,
                                       async::OneshotReceiver<std::monostate> exit_signal,
                                       async::QueueReceiver<ws::Message> queue,
                                       std::chrono::milliseconds heartbeat_interval) {
    // The exit signal is looked at first, so nothing more is written once it has fired.
    auto outcome = co_await async::race(async::RaceStart::InOrder, wait_exit(std::move(exit_signal)),
                                        heartbeat(std::move(heartbeat_sender), heartbeat_interval),
                                        pump(std::move(writer), std::move(queue)));
    switch (outcome.index()) {
        case 0: KN_LOG_WARN(log_target, "Websocket sender task has been exited"); break;
        case 2: KN_LOG_ERROR(log_target, "Websocket sender task exited unexpectedly"); break;
        default: break;
    }
}

}  // namespace

void spawn_connection_task(ws::Writer writer, async::QueueSender<ws::Message> heartbeat_sender,
                           async::OneshotReceiver<std::monostate> exit_signal, async::QueueReceiver<ws::Message> queue,
                           std::chrono::milliseconds heartbeat_interval) {
    async::spawn(async::runtime().executor(),
                 connection_task(std::move(writer), std::move(heartbeat_sender), std::move(exit_signal),
                                 std::move(queue), heartbeat_interval),
                 "bybit private stream connection");
}

}  // namespace bybit::ws::client
