#pragma once

// The reconnecting stream of a private connection: one WebSocket connection at a time, shared by the reader
// and the writer task, replaced when it drops.
//
// - Opening: the first connection follows the policy's schedule (an attempt at once, one more after each
//   delay; `stop_after_first_failure` ends it at the first failure), so connecting fails fast.
// - After every opening the policy's `on_connected` runs, then the login frames it queued (the login, then the
//   re-subscriptions) are sent on the new connection before anything else: whatever waited during the outage
//   goes out after them. A builder that awaits the login's answer holds the re-subscriptions until it has come;
//   a refused or unanswered login fails the opening. A builder that awaits the subscriptions' answers holds the
//   connection until each re-subscription is confirmed (a refusal or no answer fails the opening); what was read
//   meanwhile, the login's answer included, is read first.
// - A drop (the connection ends, a disconnect-kind error on either side, a server's Close frame, or, with a
//   silence limit, nothing heard for that long: the shared stall watch) of a connection that had been up for at
//   least `max_delay` starts a fresh schedule (its first pause: at once, for the schedules of the trader and the
//   tests); once it is used up the stream goes on trying with doubling pauses up to `max_delay`. A connection that
//   drops sooner (a venue closing every connection right after its subscription) does not start it afresh: its
//   reconnection takes the pause after the last one taken, so that the waits keep growing, up to `max_delay`, until
//   a connection stays up. Each failed attempt writes one
//   line, the builder's `reconnect_failed` (its number since the drop, why, the pause that follows), and is
//   reported to the policy's `on_reconnect_failed` with the pause. Reads and sends wait meanwhile; a send that met
//   the drop goes out on the new connection.
// - The silence limit is the caller's, or, where the venue asked a keep-alive of the connection (the builder's
//   `asked_keep_alive`), its interval and timeout together. A venue that answers pings in messages of its own
//   (`answers_pings_in_messages`) is heard only by its messages: a connection answered by Pong frames alone stalls.
// - Only `close()` is final: no reconnection afterwards, reads see the end, sends fail with
//   "IO error: Exhausted from retries".

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/backoff.h"
#include "platform/async/mutex.h"
#include "platform/async/queue.h"
#include "platform/async/time.h"
#include "platform/net/ws/client.h"
#include "zq_core/client/ws/connection.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/reconnect_config.h"

namespace zq_core::client::ws {

class ReconnectingStream {
public:
    using Item = std::expected<platform::net::ws::Message, platform::net::ws::WsError>;

    // Opens the first connection. `login` receives what `on_connected` queues for each new connection.
    static platform::async::Awaitable<std::expected<std::shared_ptr<ReconnectingStream>, platform::net::ws::WsError>>
    open(EstablishArgs args, WsReconnectConfig policy, platform::async::QueueReceiver<WsOutboundMessage> login,
         std::optional<std::chrono::nanoseconds> silence_limit);

    ReconnectingStream(EstablishArgs args, WsReconnectConfig policy,
                       platform::async::QueueReceiver<WsOutboundMessage> login,
                       std::optional<std::chrono::nanoseconds> silence_limit);

    // The next messages, and errors that are no disconnect, in order: what arrived together, at most
    // `batch_size`, appended to `out`. False once the stream is closed, or when the read is cancelled (its client
    // ending): neither is a drop, and neither is logged. One reader only.
    platform::async::Awaitable<bool> next_batch(std::vector<Item>& out);
    // Sends on the current connection, waiting through a reconnection.
    platform::async::Awaitable<std::expected<void, platform::net::ws::WsError>> send(
        platform::net::ws::Message message);
    // Ends the stream for good: a Close frame on the open connection (within the close limit); between two
    // connections it fails at once.
    platform::async::Awaitable<std::expected<void, platform::net::ws::WsError>> close();
    // What begins each of the stream's lines (EstablishArgs::line_prefix).
    const std::string& line_prefix() const { return args_.line_prefix; }

private:
    struct Current {
        std::optional<platform::net::ws::Reader> reader;
        std::optional<platform::net::ws::Writer> writer;
        std::uint64_t generation = 0;
        std::optional<std::chrono::nanoseconds> silence_limit;  // of this connection
        platform::async::Clock::time_point opened_at{};
    };

    // The connection now in use; waits while the other half reconnects. Nothing once closed.
    platform::async::Awaitable<std::optional<Current>> current();
    // Replaces the connection of `generation` (unless that happened already). False once closed.
    platform::async::Awaitable<bool> reconnect(std::uint64_t generation);
    // A new connection with the messages read on it before it was handed over.
    struct Opened {
        platform::net::ws::Connection connection;
        std::vector<platform::net::ws::Message> read;
    };
    // One opening with its login frames; `failure` says whether the opening writes its own failure line.
    platform::async::Awaitable<std::expected<Opened, platform::net::ws::WsError>> attempt(
        FailureLine failure = FailureLine::Written);
    platform::async::Awaitable<std::expected<Opened, platform::net::ws::WsError>> connect_first();
    // Reads the new connection until the builder accepts or refuses a message as the answer to `item` (the login or
    // a re-subscription); what was read before it, and the answer, go to `kept` when one is given.
    platform::async::Awaitable<std::expected<void, platform::net::ws::WsError>> answer(
        const platform::net::ws::Connection& connection, const WsOutboundMessage& item,
        std::vector<platform::net::ws::Message>* kept);
    void install(Opened opened);
    // The silence limit of a connection opened now.
    std::optional<std::chrono::nanoseconds> connection_silence_limit() const;
    // Whether what a read appended from `start` on tells that the connection is alive.
    bool heard(const std::vector<Item>& items, std::size_t start) const;
    // The messages read on connection `generation` before it was handed over, once.
    std::vector<platform::net::ws::Message> take_read_first(std::uint64_t generation);
    bool closed() const;

    const EstablishArgs args_;
    const WsReconnectConfig policy_;
    platform::async::QueueReceiver<WsOutboundMessage> login_;
    const std::optional<std::chrono::nanoseconds> silence_limit_;
    platform::async::AsyncMutex reconnecting_;
    static constexpr std::size_t batch_size = 64;
    // The connection whose drop ended the last batch, replaced before the next one; touched by next_batch() only.
    std::optional<std::uint64_t> dropped_;
    // When the connection of `heard_generation_` was last heard (opened, or a frame that tells it is alive); touched by
    // next_batch() only.
    std::uint64_t heard_generation_ = 0;
    platform::async::Clock::time_point last_heard_{};
    // The topics whose allowed refusal was said already; touched by the openings only, one at a time.
    std::vector<std::string> refused_topics_;
    // Where the pauses of the reconnections stand since a connection last stayed up: the next pause's place in the
    // schedule, and past it the doubling ones; touched by reconnect() alone, under `reconnecting_`.
    std::size_t pause_step_ = 0;
    std::optional<platform::async::Backoff> patience_;

    mutable std::mutex mutex_;
    Current current_;
    std::vector<platform::net::ws::Message> read_first_;  // of current_'s connection
    bool connected_ = false;
    bool closed_ = false;
};

}  // namespace zq_core::client::ws
