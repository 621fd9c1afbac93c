#include <algorithm>

#include "platform/async/race.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/tasks.h"

namespace zq_core::client::ws::detail {

using platform::net::ws::Message;

namespace {

// The time between two beats: the venue's where it asked one of the connection, else the settings'.
std::chrono::nanoseconds beat_period(const WsMessageBuilder& builder, const HeartbeatConfig& config) {
    const auto asked = builder.asked_keep_alive();
    return std::max<std::chrono::nanoseconds>(asked ? asked->interval : config.interval, std::chrono::milliseconds(1));
}

platform::async::Awaitable<void> beat_loop(const std::string& id,
                                           const platform::async::UnboundedSender<WsOutboundMessage>& outbound,
                                           const WsMessageBuilder& builder, const HeartbeatConfig& config) {
    using platform::async::Clock;
    auto next =
        Clock::now() + (builder.heartbeat_at_start() ? std::chrono::nanoseconds(0) : beat_period(builder, config));
    std::weak_ptr<const void> previous;
    for (;;) {
        co_await platform::async::sleep_until(next);
        // The period is asked at every beat: a venue may ask another of each connection. An outage or a suspended
        // process must not pile beats up, nor flood the exchange on return: a beat missed is not made up.
        next = std::max(next + beat_period(builder, config), Clock::now());
        if (!previous.expired()) continue;
        if (builder.heartbeat_ping_frame() && !outbound.send(WsOutboundMessage::heartbeat(Message::ping()))) {
            KN_LOG_ERROR(log_target, "sending on a closed channel");
            co_return;
        }
        auto beat = WsOutboundMessage::heartbeat(builder.build_ping_message());
        auto receipt = std::make_shared<int>(0);
        beat.receipt = receipt;
        previous = receipt;
        if (!outbound.send(std::move(beat))) {
            KN_LOG_WARN(log_target, "[{}]: Failed to send heartbeat message: \"SendError(..)\"", id);
            co_return;
        }
        log_line(builder.log_lines().heartbeat_queued, id);
    }
}

}  // namespace

platform::async::Awaitable<void> heartbeat_task(std::string client_id,
                                                platform::async::UnboundedSender<WsOutboundMessage> outbound,
                                                std::shared_ptr<const WsMessageBuilder> builder, HeartbeatConfig config,
                                                platform::async::StopToken close,
                                                [[maybe_unused]] std::shared_ptr<const void> alive) {
    // A heartbeat that may not try at all queues nothing.
    if (config.retry.max_tries() == 0) co_return;
    co_await platform::async::race(platform::async::RaceStart::InOrder, close.wait(),
                                   beat_loop(client_id, outbound, *builder, config));
}

}  // namespace zq_core::client::ws::detail
