#include "zq_core/client/ws/reconnecting_stream.h"

#include <algorithm>
#include <utility>

#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "zq_core/client/ws/client_log.h"

namespace zq_core::client::ws {

using platform::async::Awaitable;
using platform::net::ws::Connection;
using platform::net::ws::Message;
using platform::net::ws::WsError;

Awaitable<std::expected<std::shared_ptr<ReconnectingStream>, WsError>> ReconnectingStream::open(
    EstablishArgs args, WsReconnectConfig policy, platform::async::QueueReceiver<WsOutboundMessage> login,
    std::optional<std::chrono::nanoseconds> silence_limit) {
    auto stream =
        std::make_shared<ReconnectingStream>(std::move(args), std::move(policy), std::move(login), silence_limit);
    auto connection = co_await stream->connect_first();
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    stream->install(std::move(*connection));
    co_return stream;
}

ReconnectingStream::ReconnectingStream(EstablishArgs args, WsReconnectConfig policy,
                                       platform::async::QueueReceiver<WsOutboundMessage> login,
                                       std::optional<std::chrono::nanoseconds> silence_limit)
    : args_(std::move(args)), policy_(std::move(policy)), login_(std::move(login)), silence_limit_(silence_limit) {}

Awaitable<std::expected<Connection, WsError>> ReconnectingStream::connect_first() {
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

Awaitable<std::expected<Connection, WsError>> ReconnectingStream::attempt() {
    while (login_.try_recv()) {}  // what a failed attempt left unsent is built anew
    auto connection = co_await WsConnection::open(args_);
    if (!connection) co_return connection;
    policy_.on_connected();
    auto writer = connection->writer();
    while (auto item = login_.try_recv()) {
        auto sent = co_await writer.send(item->message);
        if (!sent) {
            log_send_failure(args_.client_id, sent.error());
            co_return std::unexpected(std::move(sent.error()));
        }
        log_sent(args_.client_id, *item, *args_.builder);
        if (item->kind == WsOutboundMessage::Kind::Authentication && args_.builder->awaits_login_answer()) {
            auto answered = co_await login_answer(*connection);
            if (!answered) co_return std::unexpected(std::move(answered.error()));
        }
    }
    co_return connection;
}

Awaitable<std::expected<void, WsError>> ReconnectingStream::login_answer(const Connection& connection) {
    auto reader = connection.reader();
    const auto deadline = platform::async::Clock::now() + args_.options.connect_timeout;
    for (;;) {
        const auto left =
            std::max<std::chrono::nanoseconds>(deadline - platform::async::Clock::now(), std::chrono::nanoseconds(0));
        auto received = co_await platform::async::timeout(left, reader.next());
        if (!received) {
            KN_LOG_ERROR(log_target, "[{}] No answer to the login within {}", args_.client_id,
                         platform::text::duration_debug(args_.options.connect_timeout));
            co_return std::unexpected(WsError(platform::net::ws::WsErrorKind::io, "No answer to the login"));
        }
        if (!*received) co_return std::unexpected(std::move(received->error()));
        // Anything before the answer (the exchange's greeting, say) is not the stream's yet.
        const auto answer = args_.builder->confirms_login(**received);
        switch (answer.kind) {
            case Confirmation::Kind::Confirmed: co_return std::expected<void, WsError>{};
            case Confirmation::Kind::Refused:
                KN_LOG_ERROR(log_target, "[{}] Login refused by the exchange: {}", args_.client_id, answer.text);
                co_return std::unexpected(
                    WsError(platform::net::ws::WsErrorKind::protocol, "Login refused by the exchange: " + answer.text));
            case Confirmation::Kind::Skipped: break;
        }
    }
}

void ReconnectingStream::install(Connection connection) {
    auto [reader, writer] = std::move(connection).split();
    std::lock_guard lock(mutex_);
    current_.reader.emplace(std::move(reader));
    current_.writer.emplace(std::move(writer));
    ++current_.generation;
    connected_ = true;
}

bool ReconnectingStream::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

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

Awaitable<bool> ReconnectingStream::reconnect(std::uint64_t generation) {
    auto guard = co_await reconnecting_.lock();
    {
        std::lock_guard lock(mutex_);
        if (closed_) co_return false;
        if (current_.generation != generation) co_return true;  // the other half did it
        connected_ = false;
        current_.reader.reset();
        current_.writer.reset();
    }
    policy_.on_disconnected();
    const auto delays = policy_.retry_delays();
    std::chrono::nanoseconds pause = delays.empty() ? std::chrono::milliseconds(100) : delays.back();
    for (std::size_t attempts = 0;; ++attempts) {
        if (attempts < delays.size()) {
            co_await platform::async::sleep(delays[attempts]);
        } else {
            // The schedule is used up: keep trying, ever more patiently, until the client closes.
            pause = std::min<std::chrono::nanoseconds>(
                std::max<std::chrono::nanoseconds>(pause * 2, pause + std::chrono::milliseconds(1)), policy_.max_delay);
            co_await platform::async::sleep(pause);
        }
        if (closed()) co_return false;
        auto connection = co_await attempt();
        if (connection) {
            if (closed()) co_return false;
            install(std::move(*connection));
            co_return true;
        }
        policy_.on_connect_failed();
    }
}

Awaitable<bool> ReconnectingStream::next_batch(std::vector<Item>& out) {
    const auto start = out.size();
    for (;;) {
        if (dropped_) {
            const auto generation = *std::exchange(dropped_, std::nullopt);
            if (!co_await reconnect(generation)) co_return false;
        }
        auto now = co_await current();
        if (!now) co_return false;
        std::optional<platform::async::Clock::time_point> deadline;
        if (silence_limit_) deadline = platform::async::Clock::now() + *silence_limit_;
        if (!co_await now->reader->next_batch(out, batch_size, deadline)) {
            if (closed()) co_return false;
            KN_LOG_WARN(log_target, "[{}] Nothing received on the websocket stream for {}, reconnecting",
                        args_.client_id, platform::text::duration_debug(*silence_limit_));
            if (!co_await reconnect(now->generation)) co_return false;
            continue;
        }
        if (closed()) {
            out.resize(start);
            co_return false;
        }
        // What came before a drop is handed out first; the stream reconnects when asked for more.
        const auto drop = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                       &WsConnection::is_receive_disconnect);
        if (drop != out.end()) {
            out.erase(drop, out.end());
            dropped_ = now->generation;
        }
        if (out.size() > start) co_return true;
    }
}

Awaitable<std::expected<void, WsError>> ReconnectingStream::send(Message message) {
    for (;;) {
        auto now = co_await current();
        if (!now) co_return std::unexpected(WsConnection::retries_exhausted_error());
        auto sent = co_await now->writer->send(message);
        if (sent || !WsConnection::is_send_disconnect(sent.error())) co_return sent;
        if (!co_await reconnect(now->generation)) co_return std::unexpected(WsConnection::retries_exhausted_error());
    }
}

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
