/*
 * Makes one WebSocket connection and turns what arrives on it into stream items. open_connection()
 * hands out a Connection only after the handshake succeeded and the subscription was sent. From
 * then on next() asks receive() for one message at a time and sorts the outcome: silence, a read
 * error or a close frame sets over_ and yields nothing, anything else yields an item. over_ is
 * never cleared, so going on takes a new Connection.
 */
#include "kestrelon/datasource/connection.h"

#include <algorithm>
#include <vector>

#include "kestrelon/datasource/log_target.h"
#include "platform/async/cancellation.h"
#include "platform/async/stall_watch.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "platform/text/utf8.h"

namespace kestrelon::datasource::detail {

namespace {

namespace ws = platform::net::ws;
namespace async = platform::async;
using Received = std::expected<ws::Message, ws::WsError>;

}  // namespace

// The result has three states: no value for silence, an error inside the value for a failed read,
// or a message. The watch runs the first lambda to ping and the second to read.
async::Awaitable<std::optional<Received>> Connection::receive() {
    // The ping may take no longer than the time left until the deadline, so a write that hangs is
    // not awaited beyond it. The clamp to zero covers a deadline that has already passed, whose
    // remainder would be negative. With a limit of 30 s the log line names 15 s.
    async::StallWatch watch{stall_limit_, [this](async::Clock::time_point deadline) -> async::Awaitable<void> {
                                KN_LOG_DEBUG(log_target, "Nothing received for {}; sending ping",
                                             platform::text::duration_debug(stall_limit_ / 2));
                                // A failed ping needs no handling here: the read reports the connection's failure.
                                auto pinging = writer_.ping();
                                (void)co_await async::timeout(
                                    std::max(deadline - async::Clock::now(), async::Duration::zero()),
                                    std::move(pinging));
                            }};
    // Both lambdas capture this, so the Connection must keep its address until the read is done.
    // It lives behind a unique_ptr, hence moving a DataStream does not move it.
    auto reading = watch.read(
        [this](std::optional<async::Clock::time_point> deadline) -> async::Awaitable<std::optional<Received>> {
            std::vector<Received> one;
            // front() below relies on a true result having delivered a message or an error.
            if (!co_await reader_.next_batch(one, 1, deadline)) co_return std::nullopt;
            co_return std::move(one.front());
        });
    auto received = co_await std::move(reading);
    co_return received;
}

async::Awaitable<std::optional<StreamItem>> Connection::next() {
    // Keeps a finished connection from touching its reader again.
    if (over_) co_return std::nullopt;
    auto receiving = receive();
    auto received = co_await std::move(receiving);
    if (!received) {
        KN_LOG_WARN(log_target, "Connection stalled: nothing received for {}",
                    platform::text::duration_debug(stall_limit_));
        over_ = true;
        co_return std::nullopt;
    }
    if (!*received) {
        const ws::WsError& error = received->error();
        // Its caller ends the stream (the run stops): the read ended as asked, no connection failed.
        if (co_await async::cancellation_requested()) {
            over_ = true;
            co_return std::nullopt;
        }
        // Even an orderly close counts as a failure, since a live stream has no expected end; it
        // is logged at ERROR, other read errors at WARN. Both lead to the same reconnection.
        if (error.kind() == ws::WsErrorKind::closed_normally || error.kind() == ws::WsErrorKind::already_closed) {
            KN_LOG_ERROR(log_target, "Connection unexpectedly closed");
        } else {
            KN_LOG_WARN(log_target, "Connection closed: {}", error.display());
        }
        over_ = true;
        co_return std::nullopt;
    }
    // A reference into received, which lives until this coroutine returns; the decode functions
    // view the payload through it.
    ws::Message& message = **received;
    switch (message.kind) {
        case ws::MessageKind::close:
            KN_LOG_WARN(log_target, "Received close frame");
            over_ = true;
            co_return std::nullopt;
        case ws::MessageKind::ping:
            // The WebSocket client has already answered it with one pong echoing the payload.
            KN_LOG_DEBUG(log_target, "Received ping");
            // An empty item, not an empty optional: the connection goes on, and the next call
            // starts a fresh silence watch.
            co_return StreamItem{};
        case ws::MessageKind::pong: KN_LOG_DEBUG(log_target, "Received pong frame"); co_return StreamItem{};
        case ws::MessageKind::text: co_return decode_text_message(message.payload);
        case ws::MessageKind::binary:
            KN_LOG_DEBUG(log_target, "Received binary: {}", platform::text::lossy_utf8(message.payload));
            co_return decode_binary_message(message.payload);
    }
    // Each case above returns; this line answers a kind outside the listed ones with an item to
    // skip.
    co_return StreamItem{};
}

async::Awaitable<std::expected<std::unique_ptr<Connection>, DataSourceClientError>> open_connection(
    std::string address, std::string subscription, DataSourceOptions options) {
    ws::ConnectOptions connect_options;
    connect_options.ca_file = options.ca_file;
    connect_options.connect_timeout = options.connect_timeout;
    connect_options.held_while_open = options.held_while_open;
    // Left empty: the credentials travel in the subscription message, not in the handshake.
    ws::Headers headers;
    auto connecting = ws::connect(std::move(address), std::move(headers), std::move(connect_options));
    auto connected = co_await std::move(connecting);
    if (!connected) {
        ws::WsError error = std::move(connected.error());
        // Only an HTTP answer with a known status counts as a rejection; the rest is a failed
        // connection. A 403 with an empty body reads "Connection rejected: [Code: 403 Forbidden]
        // Unknown reason".
        if (error.kind() == ws::WsErrorKind::http_response && error.status()) {
            std::string reason =
                error.body().empty() ? std::string("Unknown reason") : platform::text::lossy_utf8(error.body());
            co_return std::unexpected(DataSourceClientError::connect_rejected(*error.status(), std::move(reason)));
        }
        co_return std::unexpected(DataSourceClientError::connect_failed(std::move(error)));
    }
    KN_LOG_INFO(log_target, "Connected to DataSource server successfully");

    auto [reader, writer] = std::move(*connected).split();
    auto subscribing = writer.send_text(std::move(subscription));
    auto subscribed = co_await std::move(subscribing);
    // Success means the subscription was sent, not that the service accepted it. A refusal arrives
    // later as a text message, which decode_text_message turns into an "invalid_topic" row.
    if (!subscribed) co_return std::unexpected(DataSourceClientError::connect_failed(std::move(subscribed.error())));
    co_return std::make_unique<Connection>(std::move(reader), std::move(writer), options.stream_stall_timeout);
}

}  // namespace kestrelon::datasource::detail
