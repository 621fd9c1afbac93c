/*
 * Opens a logged-in connection and turns its frames into parsed items. connect_authenticated
 * prepares the login and subscription, and open_connection queues them through a hook before
 * starting the task that owns the writer. confirm() then reads through next() until both are
 * answered, and hands what it read back through held_. A result of next() has two levels: no value
 * means the stream is over, while an empty Item means a frame with nothing to deliver.
 */
#include "bybit/ws/client/connection.h"

#include <algorithm>

#include "bybit/ws/client/connection_task.h"

#include "platform/async/run_on.h"
#include "platform/async/runtime.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/duration.h"
#include "platform/text/utf8.h"
#include "zq_core/utils/time.h"

namespace bybit::ws::client {

namespace {

constexpr std::string_view log_target = "bybit::ws::client";

namespace async = platform::async;
namespace ws = platform::net::ws;

// Code 0 gives "No reason" whatever the text; code 1000 with "bye" gives "bye (1000)".
std::string close_text(const ws::Message& close) {
    if (close.close_code == 0) return "No reason";
    return close.close_reason + " (" + std::to_string(close.close_code) + ")";
}

// Optional: what run_on hands back must be default-constructible.
async::Awaitable<std::optional<std::expected<ws::Connection, ws::WsError>>> connect_on_runtime(
    std::string url, ws::ConnectOptions options) {
    // Stays empty: the login travels later as a message on the open connection, not in the upgrade
    // request.
    ws::Headers headers;
    auto connecting = ws::connect(std::move(url), std::move(headers), std::move(options));
    co_return co_await std::move(connecting);
}

}  // namespace

// next() tests over_ before reading, so with calls that don't overlap the one-shot signal is sent
// at most once.
std::optional<Item> ReceiveStream::end() {
    over_ = true;
    // The connection task may be gone already; then there is nobody left to tell.
    (void)exit_signal_.send(std::monostate{});
    return std::nullopt;
}

// An unreadable payload is counted, logged and returned as an empty Item, so one bad message
// doesn't end the stream. A refused operation is logged but still returned, because confirm()
// needs it to report the refusal.
Item ReceiveStream::parsed(std::string_view payload) {
    auto message = models::parse_message(payload);
    if (message) {
        if (const auto* operation = std::get_if<models::Operation>(&*message); operation && operation->refused()) {
            const bool login = std::holds_alternative<models::Authentication>(*operation);
            KN_LOG_ERROR(log_target, "{} refused by Bybit: {}", login ? "Login" : "Request", *operation->ret_msg());
        }
        return std::move(*message);
    }
    ++skipped_;
    KN_LOG_WARN(log_target, "Failed to deserialize message (skipped {}): {}", skipped_, message.error().display());
    KN_LOG_WARN(log_target, "Message not read: {}", models::rejection_reason(payload));
    return std::nullopt;
}

async::Awaitable<std::optional<Item>> ReceiveStream::next() {
    // Held items arrived before anything still in the reader, so serving them first keeps the
    // order of arrival.
    if (!held_.empty()) {
        Item item = std::move(held_.front());
        held_.pop_front();
        co_return item;
    }
    if (over_) co_return std::nullopt;
    // A placeholder: each branch below either overwrites it or returns.
    std::expected<ws::Message, ws::WsError> received = std::unexpected(ws::WsError(ws::WsErrorKind::already_closed));
    // A limit of zero or less turns stall detection off. The wait restarts with each call and any
    // frame ends it, pongs included, so a quiet account is kept alive by its heartbeats' answers.
    if (stall_limit_ > std::chrono::milliseconds::zero()) {
        auto reading = reader_.next();
        auto timed = co_await async::timeout(stall_limit_, std::move(reading));
        if (!timed) {
            KN_LOG_WARN(log_target, "Connection stalled: nothing received for {}",
                        platform::text::duration_debug(stall_limit_));
            co_return end();
        }
        received = std::move(*timed);
    } else {
        auto reading = reader_.next();
        received = co_await std::move(reading);
    }
    // The cause goes to the log only; the caller just sees the stream end.
    if (!received) {
        const ws::WsError& error = received.error();
        if (error.kind() == ws::WsErrorKind::closed_normally || error.kind() == ws::WsErrorKind::already_closed) {
            KN_LOG_ERROR(log_target, "Connection closed unexpectedly");
        } else {
            KN_LOG_WARN(log_target, "Connection closed: {}", error.display());
        }
        co_return end();
    }
    ws::Message& message = *received;
    switch (message.kind) {
        case ws::MessageKind::text:
            KN_LOG_DEBUG(log_target, "Received message: {}", message.payload);
            co_return parsed(message.payload);
        case ws::MessageKind::binary:
            // The lossy conversion serves the log alone; the parser gets the original bytes.
            KN_LOG_DEBUG(log_target, "Received message: {}", platform::text::lossy_utf8(message.payload));
            co_return parsed(message.payload);
        case ws::MessageKind::ping: {
            // The WebSocket client has answered it already with a pong echoing the payload; Bybit is also sent
            // an empty one, as its own clients do.
            KN_LOG_DEBUG(log_target, "Received PING frame: {}", platform::text::lossy_utf8(message.payload));
            auto queuing = outbound_.send(ws::Message::pong());
            auto queued = co_await std::move(queuing);
            if (!queued) {
                KN_LOG_ERROR(log_target, "Failed to send message to websocket connection: {}",
                             queued.error().display());
                // The connection task holds the queue's receiving end, so when the queue refuses,
                // the stream is marked over without sending the exit signal.
                over_ = true;
                co_return std::nullopt;
            }
            KN_LOG_DEBUG(log_target, "Responded with an empty PONG frame");
            co_return Item{};
        }
        case ws::MessageKind::pong:
            KN_LOG_DEBUG(log_target, "Received PONG frame: {}", platform::text::lossy_utf8(message.payload));
            co_return Item{};
        case ws::MessageKind::close:
            KN_LOG_WARN(log_target, "Connection closed (received CLOSE frame): {}", close_text(message));
            co_return end();
    }
    co_return Item{};
}

// Both answers share one deadline: with a limit of 10s, a login answered after 4s leaves 6s for
// the subscription, and other frames don't extend it. Must run before the consumer reads, since it
// has to see both answers itself.
async::Awaitable<std::expected<void, ClientError>> ReceiveStream::confirm(std::chrono::milliseconds limit) {
    const auto deadline = async::Clock::now() + limit;
    bool logged_in = false;
    bool subscribed = false;
    // Kept apart from held_ during the loop: next() serves held_ first, so items put there would
    // come straight back and the socket would never be read.
    std::deque<Item> pulled;
    while (!logged_in || !subscribed) {
        // The deadline may pass while an item is handled; clamping keeps the timeout from going
        // negative.
        const auto left = std::max<async::Duration>(deadline - async::Clock::now(), async::Duration::zero());
        auto pulling = next();
        auto timed = co_await async::timeout(left, std::move(pulling));
        if (!timed) co_return std::unexpected(ClientError::unconfirmed(platform::text::duration_debug(limit)));
        if (!*timed) {
            co_return std::unexpected(
                ClientError::connection_closed("before Bybit answered the login and the subscription"));
        }
        Item item = std::move(**timed);
        if (item) {
            // The two flags are independent, so the answers may come in either order; the first
            // refusal ends the wait.
            if (const auto* operation = std::get_if<models::Operation>(&*item)) {
                if (const auto* login = std::get_if<models::Authentication>(operation)) {
                    if (!login->success) co_return std::unexpected(ClientError::login_refused(login->ret_msg));
                    logged_in = true;
                } else if (const auto* subscription = std::get_if<models::Subscription>(operation)) {
                    if (!subscription->success) {
                        co_return std::unexpected(ClientError::subscription_refused(subscription->ret_msg));
                    }
                    subscribed = true;
                }
            }
            // The answers themselves are kept too, so the consumer later receives them along with
            // any early data.
            pulled.push_back(std::move(item));
        }
    }
    held_ = std::move(pulled);
    co_return std::expected<void, ClientError>{};
}

async::Awaitable<std::expected<Connection, ClientError>> open_connection(std::string url, OnConnect on_connect,
                                                                         ClientOptions settings) {
    // url is moved into the connect below; this copy serves the log lines.
    const std::string shown = url;
    KN_LOG_INFO(log_target, "Connecting to {}...", shown);
    ws::ConnectOptions connect_options;
    connect_options.ca_file = settings.ca_file;
    connect_options.connect_timeout = settings.connect_timeout;
    // The connection lives on the shared runtime, with its connection task, whatever executor the consumer uses.
    // run_on, not co_spawn: a cancellation that meets the connect's end must not touch the caller's freed slot.
    auto connecting =
        async::run_on(async::runtime().executor(), connect_on_runtime(std::move(url), std::move(connect_options)));
    // The outer optional exists for run_on and is filled by connect_on_runtime's only co_return;
    // the expected inside carries the real outcome.
    auto connected = std::move(*co_await std::move(connecting));
    if (!connected) {
        ws::WsError error = std::move(connected.error());
        // Only an HTTP answer with a known status counts as a rejection; any other error keeps its
        // full cause as connect_failed.
        if (error.kind() == ws::WsErrorKind::http_response && error.status()) {
            std::string reason =
                error.body().empty() ? std::string("Unknown reason") : platform::text::lossy_utf8(error.body());
            co_return std::unexpected(ClientError::connect_rejected(*error.status(), std::move(reason)));
        }
        co_return std::unexpected(ClientError::connect_failed(std::move(error)));
    }
    KN_LOG_INFO(log_target, "Connected to {}", shown);

    auto [reader, writer] = std::move(*connected).split();
    auto [sender, queue] = async::bounded_queue<ws::Message>(outbound_capacity);
    // Nothing drains the queue until the task starts, so outbound_capacity must cover all that the
    // hook sends. Running it first puts its messages ahead of any heartbeat.
    auto hooking = on_connect(sender);
    if (auto hooked = co_await std::move(hooking); !hooked) co_return std::unexpected(std::move(hooked.error()));

    auto [exit_sender, exit_receiver] = async::oneshot<std::monostate>();
    // The task takes over the writer, so later frames go out through the queue. The exit pair
    // links it to the stream's end().
    spawn_connection_task(std::move(writer), sender, std::move(exit_receiver), std::move(queue),
                          settings.heartbeat_interval);
    auto stream =
        std::make_unique<ReceiveStream>(sender, std::move(reader), std::move(exit_sender), settings.stall_limit);
    Connection connection{std::move(stream), std::move(sender)};
    co_return connection;
}

async::Awaitable<std::expected<Connection, ClientError>> connect_authenticated(std::string url,
                                                                               std::shared_ptr<const Login> login,
                                                                               std::vector<std::string> topics,
                                                                               ClientOptions settings) {
    // Built before anything goes out, so every attempt carries a fresh expiry.
    auto messages = std::make_shared<const std::pair<ws::Message, ws::Message>>(
        build_auth_message(*login, zq_core::utils::now_millis()), build_subscribe_message(topics));
    // The coroutine reads messages through the closure, which must therefore outlive it;
    // open_connection holds the closure as a parameter across the await.
    OnConnect on_connect = [messages](Outbound sender) -> async::Awaitable<std::expected<void, ClientError>> {
        // Copied because the shared pair is const. The login is queued first, as Bybit accepts
        // private topics only on a logged-in connection.
        auto auth = messages->first;
        auto sending_auth = sender.send(std::move(auth));
        if (auto sent = co_await std::move(sending_auth); !sent)
            co_return std::unexpected(ClientError::send_ws_message(sent.error().display()));
        auto subscribe = messages->second;
        auto sending_subscribe = sender.send(std::move(subscribe));
        if (auto sent = co_await std::move(sending_subscribe); !sent)
            co_return std::unexpected(ClientError::send_ws_message(sent.error().display()));
        co_return std::expected<void, ClientError>{};
    };
    // Read before settings is moved away. The same limit bounds the connect and then the
    // confirmation, so with the default 10s the two can take about 20s together.
    const std::chrono::milliseconds limit = settings.connect_timeout;
    auto opening = open_connection(std::move(url), std::move(on_connect), std::move(settings));
    auto opened = co_await std::move(opening);
    if (!opened) co_return opened;
    auto confirming = opened->stream->confirm(limit);
    // On failure the opened connection is not handed out; it is destroyed with this coroutine.
    if (auto confirmed = co_await std::move(confirming); !confirmed) co_return std::unexpected(confirmed.error());
    co_return opened;
}

}  // namespace bybit::ws::client
