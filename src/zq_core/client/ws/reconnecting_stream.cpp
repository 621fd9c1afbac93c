/*
 * Keeps one logical stream going over a succession of connections. A drop or stall met while
 * reading or sending leads to reconnect(), which opens a connection, sends the queued login and
 * subscriptions and installs the result under the next generation number. Readers and senders work
 * on a copy taken through current() and hand its generation back when it fails, so one failure
 * seen by both is mended once. `mutex_` guards the connection state briefly and is not held across
 * a co_await; `reconnecting_` is held for a whole reconnection. open() installs the first
 * connection before anyone gets the stream.
 */
#include "zq_core/client/ws/reconnecting_stream.h"

#include <algorithm>
#include <utility>

#include "platform/async/backoff.h"
#include "platform/async/cancellation.h"
#include "platform/async/stall_watch.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "zq_core/client/ws/client_log.h"
#include "zq_core/client/ws/stream_lines.h"

namespace zq_core::client::ws {

using platform::async::Awaitable;
using platform::net::ws::Connection;
using platform::net::ws::Message;
using platform::net::ws::WsError;

// The caller gets a stream only once its first connection is installed; if connect_first() gives
// up, the error is that of its last attempt.
Awaitable<std::expected<std::shared_ptr<ReconnectingStream>, WsError>> ReconnectingStream::open(
    EstablishArgs args, WsReconnectConfig policy, platform::async::QueueReceiver<WsOutboundMessage> login,
    std::optional<std::chrono::nanoseconds> silence_limit) {
    auto stream =
        std::make_shared<ReconnectingStream>(std::move(args), std::move(policy), std::move(login), silence_limit);
    auto opened = co_await stream->connect_first();
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    stream->install(std::move(*opened));
    co_return stream;
}

ReconnectingStream::ReconnectingStream(EstablishArgs args, WsReconnectConfig policy,
                                       platform::async::QueueReceiver<WsOutboundMessage> login,
                                       std::optional<std::chrono::nanoseconds> silence_limit)
    : args_(std::move(args)), policy_(std::move(policy)), login_(std::move(login)), silence_limit_(silence_limit) {}

// The first attempt comes without a pause, so a schedule of n pauses allows n + 1 attempts: five
// pauses of 100 ms give up to six, and an empty schedule gives one. `on_connect_failed` runs after
// each failure, the final one included.
Awaitable<std::expected<ReconnectingStream::Opened, WsError>> ReconnectingStream::connect_first() {
    const auto delays = policy_.retry_delays();
    std::size_t next_delay = 0;
    for (;;) {
        auto connection = co_await attempt();
        if (connection) co_return connection;
        policy_.on_connect_failed();
        if (policy_.stop_after_first_failure || next_delay >= delays.size()) co_return connection;
        co_await platform::async::sleep(delays[next_delay++]);
    }
}

// Succeeds only when the connection is open, every queued item has been sent and each awaited
// answer has come. `on_connected` runs before the login goes out, so a refused login shows as
// `on_connected` followed by the caller's `on_connect_failed`.
Awaitable<std::expected<ReconnectingStream::Opened, WsError>> ReconnectingStream::attempt(FailureLine failure) {
    while (login_.try_recv()) {}  // what a failed attempt left unsent is built anew
    auto connection = co_await WsConnection::open(args_, failure);
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    policy_.on_connected();
    Opened opened{std::move(*connection), {}};
    auto writer = opened.connection.writer();
    // Strictly one at a time in queue order: where the builder awaits answers, the next item is
    // not sent until the one before has been answered.
    while (auto item = login_.try_recv()) {
        log_sending(args_.client_id, *item, *args_.builder);
        auto sent = co_await writer.send(item->message);
        if (!sent) {
            log_send_failure(args_.client_id, sent.error(), *args_.builder);
            co_return std::unexpected(std::move(sent.error()));
        }
        log_sent(args_.client_id, *item, *args_.builder);
        const bool login = item->kind == WsOutboundMessage::Kind::Authentication;
        const bool subscription = item->kind == WsOutboundMessage::Kind::Subscription;
        if ((login && args_.builder->awaits_login_answer()) ||
            (subscription && args_.builder->awaits_subscription_answers())) {
            // Anything up to the login's answer (the exchange's greeting, say) is not the stream's yet, unless the
            // builder holds the whole connection for its answers: then all that was read goes first.
            auto* kept = !login || args_.builder->awaits_subscription_answers() ? &opened.read : nullptr;
            // `kept` is null only for a login whose builder awaits no subscription answers.
            // Otherwise what is read here collects in `opened.read`, and next_batch() hands it out
            // before anything newer.
            auto answered = co_await answer(opened.connection, *item, kept);
            if (!answered) co_return std::unexpected(std::move(answered.error()));
        }
    }
    co_return opened;
}

// Reads until the builder's verdict on a message is a confirmation or a refusal. This is the
// connection's only reading at that point, so a message that is not put in `kept` is lost to the
// stream.
Awaitable<std::expected<void, WsError>> ReconnectingStream::answer(const Connection& connection,
                                                                   const WsOutboundMessage& item,
                                                                   std::vector<Message>* kept) {
    const bool login = item.kind == WsOutboundMessage::Kind::Authentication;
    const std::string_view what = login ? "login" : "subscription";
    auto reader = connection.reader();
    // One deadline for the whole wait, not one per message: with a timeout of 10 s, an unrelated
    // message after 7 s leaves 3 s for the answer. A venue that keeps sending other messages
    // therefore cannot prolong the wait.
    const auto deadline = platform::async::Clock::now() + args_.options.connect_timeout;
    for (;;) {
        const auto left =
            std::max<std::chrono::nanoseconds>(deadline - platform::async::Clock::now(), std::chrono::nanoseconds(0));
        auto received = co_await platform::async::timeout(left, reader.next());
        if (!received) {
            log_prefixed_line(args_.line_prefix, args_.builder->log_lines().no_answer, args_.client_id, what,
                              platform::text::duration_debug(args_.options.connect_timeout));
            co_return std::unexpected(
                WsError(platform::net::ws::WsErrorKind::io, "No answer to the " + std::string(what)));
        }
        if (!*received) co_return std::unexpected(std::move(received->error()));
        const auto verdict = login ? args_.builder->confirms_login(**received)
                                   : args_.builder->confirms_subscription(item.entry, **received);
        // Copied before the verdict is acted on, so the confirming message reaches the stream's
        // reader too; a tolerated refusal is taken out again below.
        if (kept != nullptr) kept->push_back(**received);
        switch (verdict.kind) {
            case Confirmation::Kind::Confirmed: co_return std::expected<void, WsError>{};
            case Confirmation::Kind::Refused: {
                const auto& lines = args_.builder->log_lines();
                if (!login && item.may_be_refused) {
                    // The connection goes on without this topic; its refusal is no frame of the stream's, and is
                    // said once.
                    if (kept != nullptr) kept->pop_back();
                    if (std::ranges::find(refused_topics_, item.entry.topic) == refused_topics_.end()) {
                        refused_topics_.push_back(item.entry.topic);
                        log_prefixed_line(args_.line_prefix, lines.refused_at_reconnect, args_.client_id,
                                          item.entry.topic, verdict.text);
                    }
                    co_return std::expected<void, WsError>{};
                }
                log_prefixed_line(args_.line_prefix, login ? lines.login_refused : lines.subscription_refused,
                                  args_.client_id, verdict.text);
                const std::string text =
                    std::string(login ? login_refused_text : subscription_refused_text) + verdict.text;
                co_return std::unexpected(WsError(platform::net::ws::WsErrorKind::protocol, text));
            }
            case Confirmation::Kind::Skipped: break;
        }
    }
}

// Without a limit of the stream's own there is none, whatever the builder asks. With one, the
// builder's keep-alive replaces it: an interval of 20 s and a timeout of 10 s give 30 s.
std::optional<std::chrono::nanoseconds> ReconnectingStream::connection_silence_limit() const {
    if (!silence_limit_) return std::nullopt;
    const auto asked = args_.builder->asked_keep_alive();
    if (!asked) return silence_limit_;
    // Kept above zero because next_batch() passes zero when there is no limit.
    return std::max<std::chrono::nanoseconds>(asked->interval + asked->timeout, std::chrono::milliseconds(1));
}

// Tells whether the items from `start` on show that the peer is alive. Where pings are answered in
// messages, control frames do not count, so they cannot hide a stall; an error item counts either
// way.
bool ReconnectingStream::heard(const std::vector<Item>& items, std::size_t start) const {
    const bool by_messages_only = args_.builder->answers_pings_in_messages();
    return std::any_of(items.begin() + static_cast<std::ptrdiff_t>(start), items.end(), [&](const Item& item) {
        if (!item || !by_messages_only) return true;
        return item->kind == platform::net::ws::MessageKind::text ||
               item->kind == platform::net::ws::MessageKind::binary;
    });
}

// Makes the connection current in one step under the lock, so no one sees a new reader with an old
// generation. Replacing `read_first_` also discards what was left from the connection before.
void ReconnectingStream::install(Opened opened) {
    auto [reader, writer] = std::move(opened.connection).split();
    const auto silence = connection_silence_limit();
    std::lock_guard lock(mutex_);
    current_.reader.emplace(std::move(reader));
    current_.writer.emplace(std::move(writer));
    ++current_.generation;
    current_.silence_limit = silence;
    current_.opened_at = platform::async::Clock::now();
    read_first_ = std::move(opened.read);
    connected_ = true;
}

// Hands the kept messages out once. A caller still holding an older generation gets nothing, and
// they stay for the reader of the connection they came from.
std::vector<Message> ReconnectingStream::take_read_first(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (current_.generation != generation) return {};
    return std::exchange(read_first_, {});
}

// Takes `mutex_` itself, so it must not be called with that lock held.
bool ReconnectingStream::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Gives a copy, whose handles stay usable after `mutex_` is released, or nothing once the client
// has closed. After waiting for a reconnection it looks at the state again, since that may have
// ended in a close instead of a connection.
Awaitable<std::optional<ReconnectingStream::Current>> ReconnectingStream::current() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) co_return std::nullopt;
            if (connected_) co_return current_;
        }
        // The other half is reconnecting: wait for it to finish.
        [[maybe_unused]] auto done = co_await reconnecting_.lock();
    }
}

// True means a connection newer than `generation` is in place, false that the client closed. If
// reader and sender both fail on generation 3, the first installs 4; the second, waiting on
// `reconnecting_`, then finds 4 and returns at once.
Awaitable<bool> ReconnectingStream::reconnect(std::uint64_t generation) {
    auto guard = co_await reconnecting_.lock();
    platform::async::Clock::time_point opened_at;
    {
        std::lock_guard lock(mutex_);
        if (closed_) co_return false;
        if (current_.generation != generation) co_return true;  // the other half did it
        // Cleared under the same lock as the handles, so current() waits and never copies a
        // connection without them.
        connected_ = false;
        current_.reader.reset();
        current_.writer.reset();
        opened_at = current_.opened_at;
    }
    log_prefixed_line(args_.line_prefix, args_.builder->log_lines().released, args_.client_id);
    policy_.on_disconnected();
    const auto delays = policy_.retry_delays();
    // A connection that stayed up as long as the longest pause: the venue took it, the schedule starts afresh.
    const auto lived = platform::async::Clock::now() - opened_at;
    // With `max_delay` at 60 s, a connection lost after 20 s goes on from the next pause in line,
    // while one that lasted 60 s starts again from the first. `pause_step_` and `patience_`
    // outlive this call and are touched only while `reconnecting_` is held.
    const bool soon = lived < policy_.max_delay;
    if (!soon) {
        pause_step_ = 0;
        patience_.reset();
    }
    // The schedule's pauses, then, once it is used up, ever more patient ones until the client closes.
    const auto next_pause = [&]() -> std::chrono::nanoseconds {
        const std::size_t step = pause_step_++;
        if (step < delays.size()) return delays[step];
        if (!patience_) {
            const std::chrono::nanoseconds last = delays.empty() ? std::chrono::milliseconds(100) : delays.back();
            // The patient pauses begin at double the last scheduled one, capped at `max_delay`:
            // 100 ms leads to 200 ms. The extra millisecond matters for a last pause of zero,
            // which doubling alone would leave at zero.
            patience_.emplace(std::min<std::chrono::nanoseconds>(
                                  std::max<std::chrono::nanoseconds>(last * 2, last + std::chrono::milliseconds(1)),
                                  policy_.max_delay),
                              policy_.max_delay);
        }
        return patience_->next_wait();
    };
    std::chrono::nanoseconds pause = next_pause();
    if (soon && pause > std::chrono::nanoseconds::zero()) {
        const auto& held = args_.builder->log_lines().reconnect_held;
        if (logged(held)) {
            log_prefixed_line(
                args_.line_prefix, held, args_.client_id,
                platform::text::duration_debug(std::chrono::duration_cast<std::chrono::milliseconds>(lived)),
                platform::text::duration_debug(pause));
        }
    }
    // There is no limit on attempts; only success or a close ends the loop. The pause comes before
    // the first attempt too.
    for (std::size_t attempts = 1;; ++attempts) {
        co_await platform::async::sleep(pause);
        if (closed()) co_return false;
        auto opened = co_await attempt(FailureLine::LeftToCaller);
        if (opened) {
            // The client may have closed during the attempt. The new connection is then let go,
            // not installed, because close() has already run and would not close it.
            if (closed()) co_return false;
            install(std::move(*opened));
            co_return true;
        }
        policy_.on_connect_failed();
        // Taken before the failure is reported, so the line and the callback name the very pause
        // that is slept next.
        pause = next_pause();
        const auto& line = args_.builder->log_lines().reconnect_failed;
        if (logged(line)) {
            log_prefixed_line(args_.line_prefix, line, args_.client_id, attempts,
                              args_.builder->shown_failure(opened.error(), args_.options.connect_timeout),
                              platform::text::duration_debug(pause));
        }
        policy_.on_reconnect_failed(opened.error(), pause);
    }
}

// Appends to `out` and returns true only with at least one new item; false means the client closed
// or the reader was cancelled. Items already in `out` are left alone, which is why everything
// below works from `start`.
Awaitable<bool> ReconnectingStream::next_batch(std::vector<Item>& out) {
    const auto start = out.size();
    for (;;) {
        if (dropped_) {
            const auto generation = *std::exchange(dropped_, std::nullopt);
            if (!co_await reconnect(generation)) co_return false;
        }
        auto now = co_await current();
        if (!now) co_return false;
        if (auto first = take_read_first(now->generation); !first.empty()) {
            // What the opening read while it waited for its answers comes first.
            for (auto& message : first) out.emplace_back(std::move(message));
            co_return true;
        }
        // A new connection's silence is measured from its opening, not from the last message of
        // the one before, which could make it look stalled at once.
        if (heard_generation_ != now->generation) {
            heard_generation_ = now->generation;
            last_heard_ = now->opened_at;
        }
        const platform::async::StallWatch watch{
            now->silence_limit.value_or(std::chrono::nanoseconds::zero()), {}, last_heard_};
        auto reading = watch.read([&now, &out](std::optional<platform::async::Clock::time_point> deadline) {
            return now->reader->next_batch(out, batch_size, deadline);
        });
        if (!co_await std::move(reading)) {
            if (closed()) co_return false;
            log_prefixed_line(args_.line_prefix, args_.builder->log_lines().stalled, args_.client_id,
                              platform::text::duration_debug(*now->silence_limit));
            // The stalled connection closes now (its last handles go), not once the next one has logged in.
            const auto generation = now->generation;
            // reconnect() resets only the handles in `current_`; this copy holds its own, so it
            // has to go first, with the generation saved beforehand.
            now.reset();
            if (!co_await reconnect(generation)) co_return false;
            continue;
        }
        // Closed, or its reader cancelled (the client ends): the read ended as asked, no drop to report or mend.
        if (closed() || co_await platform::async::cancellation_requested()) {
            // Cuts off only what this call read, such as the error that the close itself caused.
            out.resize(start);
            co_return false;
        }
        if (heard(out, start)) last_heard_ = platform::async::Clock::now();
        // What came before a drop is handed out first; the stream reconnects when asked for more.
        const auto drop = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                       &WsConnection::is_receive_disconnect);
        if (drop != out.end()) {
            if (drop->error().kind() != platform::net::ws::WsErrorKind::closed_normally) {
                log_prefixed_line(args_.line_prefix, args_.builder->log_lines().dropped, args_.client_id,
                                  drop->error().display());
            }
            // A batch of a, b, disconnect gives the caller a and b, and the next call reconnects.
            // If the disconnect came first and nothing is left, the loop goes round and reconnects
            // within this call.
            out.erase(drop, out.end());
            dropped_ = now->generation;
        }
        if (out.size() > start) co_return true;
    }
}

// Sends the same message again on the new connection after a disconnect, so it is passed to the
// writer as a copy each time. Any other error goes straight back to the caller without a
// reconnection.
Awaitable<std::expected<void, WsError>> ReconnectingStream::send(Message message) {
    for (;;) {
        auto now = co_await current();
        if (!now) co_return std::unexpected(WsConnection::retries_exhausted_error());
        auto sent = co_await now->writer->send(message);
        if (sent || !WsConnection::is_send_disconnect(sent.error())) co_return sent;
        if (!co_await reconnect(now->generation)) co_return std::unexpected(WsConnection::retries_exhausted_error());
    }
}

// `closed_` is set first, so a running reconnection stops at its next check and current() gives
// nothing more. The writer is copied out so that the close is awaited without the lock. During a
// reconnection there is no writer, and the caller gets the retries-exhausted error although the
// stream is now closed.
Awaitable<std::expected<void, WsError>> ReconnectingStream::close() {
    std::optional<platform::net::ws::Writer> writer;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (connected_) writer = current_.writer;
    }
    if (!writer) co_return std::unexpected(WsConnection::retries_exhausted_error());
    co_return co_await writer->close();
}

}  // namespace zq_core::client::ws
