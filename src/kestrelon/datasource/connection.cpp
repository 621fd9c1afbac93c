#include "kestrelon/datasource/connection.h"

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace kestrelon::datasource::detail {

namespace {

// Every event of the market-data client shares one target, so the Python log bridge can pass them together.
constexpr std::string_view log_target = "kestrelon::datasource::client";

namespace ws = platform::net::ws;
namespace async = platform::async;

async::Awaitable<void> sender_loop(ws::Writer& writer, MessageReceiver& queue) {
    for (;;) {
        auto message = co_await queue.recv();
        if (!message) co_return;
        KN_LOG_DEBUG(log_target, "Sending ws msg");
        auto sent = co_await writer.send(std::move(*message));
        if (sent) {
            KN_LOG_DEBUG(log_target, "sent msg");
        } else {
            KN_LOG_ERROR(log_target, "Failed to send msg: {}", sent.error().display());
        }
    }
}

}  // namespace

async::Awaitable<void> writer_task(ws::Writer writer, MessageReceiver queue, ExitReceiver exit) {
    // The exit signal is started first, so when it and a queued message are ready together the task ends.
    auto exit_wait = exit.recv();
    auto sending = sender_loop(writer, queue);
    auto outcome = co_await async::race(async::RaceStart::InOrder, std::move(exit_wait), std::move(sending));
    if (outcome.index() == 0) {
        KN_LOG_WARN(log_target, "Websocket msg forwarder has exited");
    } else {
        KN_LOG_ERROR(log_target, "Websocket sender exited unexpectedly");
    }
}

void ReceiveLoop::give_exit_signal() {
    if (!exit_) return;
    // The writer may have ended already; there is nothing to tell it then.
    (void)exit_->send(std::monostate{});
    exit_.reset();
}

async::Awaitable<std::optional<StreamItem>> ReceiveLoop::next() {
    if (!exit_) co_return std::nullopt;
    auto received = co_await reader_.next();
    if (!received) {
        const ws::WsError& error = received.error();
        if (error.kind() == ws::WsErrorKind::closed_normally || error.kind() == ws::WsErrorKind::already_closed) {
            KN_LOG_ERROR(log_target, "Connection unexpectedly closed");
        } else {
            KN_LOG_WARN(log_target, "Connection closed: {}", error.display());
        }
        give_exit_signal();
        co_return std::nullopt;
    }
    ws::Message& message = *received;
    switch (message.kind) {
        case ws::MessageKind::close:
            KN_LOG_WARN(log_target, "Received close frame");
            give_exit_signal();
            co_return std::nullopt;
        case ws::MessageKind::ping:
            // The WebSocket client has already answered it with one pong echoing the payload.
            KN_LOG_DEBUG(log_target, "Received ping");
            co_return StreamItem{};
        case ws::MessageKind::pong: KN_LOG_DEBUG(log_target, "Received pong frame"); co_return StreamItem{};
        case ws::MessageKind::text: co_return decode_text_message(message.payload);
        case ws::MessageKind::binary:
            KN_LOG_DEBUG(log_target, "Received binary: {}", platform::text::lossy_utf8(message.payload));
            co_return decode_binary_message(message.payload);
    }
    co_return StreamItem{};
}

async::Awaitable<std::expected<std::unique_ptr<Connection>, DataSourceClientError>> open_connection(
    std::string address, std::string subscription, DataSourceOptions options) {
    ws::ConnectOptions connect_options;
    connect_options.ca_file = options.ca_file;
    connect_options.connect_timeout = options.connect_timeout;
    ws::Headers headers;
    auto connecting = ws::connect(std::move(address), std::move(headers), std::move(connect_options));
    auto connected = co_await std::move(connecting);
    if (!connected) {
        ws::WsError error = std::move(connected.error());
        if (error.kind() == ws::WsErrorKind::http_response && error.status()) {
            std::string reason =
                error.body().empty() ? std::string("Unknown reason") : platform::text::lossy_utf8(error.body());
            co_return std::unexpected(DataSourceClientError::connect_rejected(*error.status(), std::move(reason)));
        }
        co_return std::unexpected(DataSourceClientError::connect_failed(std::move(error)));
    }
    KN_LOG_INFO(log_target, "Connected to DataSource server successfully");

    auto [reader, writer] = std::move(*connected).split();
    auto [sender, queue] = async::bounded_queue<ws::Message>(writer_queue_capacity);
    auto subscribed = co_await writer.send_text(std::move(subscription));
    if (!subscribed) co_return std::unexpected(DataSourceClientError::connect_failed(std::move(subscribed.error())));

    auto [exit_sender, exit_receiver] = async::oneshot<std::monostate>();
    auto executor = co_await boost::asio::this_coro::executor;
    auto writing = writer_task(std::move(writer), std::move(queue), std::move(exit_receiver));
    async::spawn(executor, std::move(writing), "market-data websocket writer");

    MessageSender loop_sender = sender;
    ReceiveLoop loop(std::move(loop_sender), std::move(reader), std::move(exit_sender));
    co_return std::make_unique<Connection>(std::move(loop), std::move(sender));
}

}  // namespace kestrelon::datasource::detail
