/*
 * Turns the frames and failures of an order stream into log lines, `resumed` marks and failure
 * texts. For each frame `OrderFrameReader` calls `heard` first and then the exchange's `read`,
 * which reports back through `unread_frame`, `answered` or `updates`; `answered` relies on that
 * order, since it takes the time of the drop from the frame before the current one. The reading's
 * counters and times have no lock, so one task alone may use it. The free functions word failures,
 * log the drop and start the listener.
 */
#include "zq_core/client/ws/order_stream.h"

#include <algorithm>
#include <utility>

#include "platform/net/http/endpoint_overrides.h"
#include "platform/text/duration.h"
#include "platform/text/utf8.h"
#include "zq_core/client/ws/connection.h"
#include "zq_core/client/ws/topic_listener.h"
#include "zq_core/utils/time.h"

namespace zq_core::client::ws {

namespace {

// "<what> refused by <exchange>: <text>".
std::string refused_by(std::string_view what, std::string_view exchange, std::string_view text) {
    return std::string(what) + " refused by " + std::string(exchange) + ": " + std::string(text);
}

}  // namespace

// The two targets are kept as views, so their text must outlive the reading. The shown address is
// worked out once, here.
OrderStreamReading::OrderStreamReading(std::string target, const std::string& endpoint,
                                       std::string_view reconnect_target, std::string_view stream_target,
                                       std::string line_prefix, std::size_t topics)
    : target_(std::move(target)),
      shown_(shown_stream_address(endpoint)),
      line_prefix_(std::move(line_prefix)),
      reconnect_target_(reconnect_target),
      stream_target_(stream_target),
      topics_(std::max<std::size_t>(topics, 1)) {}

// Must run exactly once per frame. With frames at 12:00:05 and 12:00:40, `frame_before_` is
// 12:00:05 while the second is read; a second call would replace it with the second frame's own
// time. It is empty during the first frame.
void OrderStreamReading::heard() { frame_before_ = std::exchange(latest_frame_, utils::now_utc()); }

std::nullopt_t OrderStreamReading::unread_frame(std::string_view error, std::string_view reason) {
    ++unread_frames_;
    KN_LOG_WARN(stream_target_, "Failed to deserialize message (skipped {}): {}", unread_frames_, error);
    KN_LOG_WARN(stream_target_, "Message not read: {}", reason);
    return std::nullopt;
}

// With two topics, the first connection's confirmations only count: the first makes
// `subscriptions_` 1, the second brings `confirmed_` back to 0. After a drop, the login's answer
// stores `down_since_` and clears `subscribed_`; the next confirmation makes `subscriptions_` 2
// and returns the `resumed` item.
std::optional<domain::UnifiedOrderUpdates> OrderStreamReading::answered(OrderStreamAnswer answer, bool refused,
                                                                        std::string_view shown) {
    if (answer == OrderStreamAnswer::Heartbeat) return std::nullopt;
    KN_LOG_DEBUG(target_, "Received operation websocket response: {}", shown);
    if (answer == OrderStreamAnswer::Login) {
        unread_frames_ = 0;
        // A connection may end with only some topics confirmed. If 1 of 2 were left standing here,
        // the next connection's first confirmation would pass for a later one and give no
        // `resumed` mark.
        confirmed_ = 0;
        // The first login after the topic was confirmed opens a new connection: the last one went down after the
        // frame before this answer. Later logins (attempts refused meanwhile) leave that time as it is.
        if (std::exchange(subscribed_, false)) down_since_ = frame_before_;
    }
    // Placed after the login's resets, so a refused login still performs them, while a refused
    // topic is never counted as confirmed.
    if (refused || answer != OrderStreamAnswer::Subscription) return std::nullopt;
    // A connection's first confirmation marks it up (what it pushes may follow at once); those of its other topics
    // say nothing more.
    const bool first_of_connection = confirmed_ == 0;
    // Going back to 0 at the last topic lets the next connection start afresh even at a venue that
    // sends no login answer.
    if (++confirmed_ >= topics_) confirmed_ = 0;
    if (!first_of_connection) return std::nullopt;
    // A venue without a login: the connection that went down sent the frame before this answer last.
    if (std::exchange(subscribed_, true)) down_since_ = frame_before_;
    // Reached once per connection. The very first has no outage behind it, so it gives no item.
    if (++subscriptions_ == 1) return std::nullopt;
    KN_LOG_WARN(reconnect_target_, "{}Reconnected to {}...", line_prefix_, shown_);
    return domain::UnifiedOrderUpdates{{}, true, down_since_};
}

void OrderStreamReading::skipped(std::string_view what, std::string_view id, std::string_view why) const {
    KN_LOG_WARN(target_, "{} of order {} skipped: {}", what, id, why);
}

// The index counts from 0 and the shown place from 1: index 1 without an id gives "(record 2 of
// its push, no order id)".
std::string OrderStreamReading::unread_order_id(const platform::json::UnreadElement& unread,
                                                std::string_view id_member) {
    auto id = unread.text_member(id_member);
    return id.empty() ? "(record " + std::to_string(unread.index + 1) + " of its push, no order id)" : id;
}

// The kind is tested before the text, so a prefix counts only in an error of its own kind. What
// follows the prefix is the exchange's text, shown unchanged. An HTTP error without a status falls
// through to the last line.
std::string order_stream_connection_failure(std::string_view exchange, const platform::net::ws::WsError& error,
                                            std::chrono::nanoseconds limit) {
    namespace net = platform::net::ws;
    if (error.kind() == net::WsErrorKind::http_response && error.status()) {
        return "Connection rejected: " +
               (error.body().empty() ? std::string("Unknown reason") : platform::text::lossy_utf8(error.body()));
    }
    const std::string_view detail = error.detail();
    if (error.kind() == net::WsErrorKind::protocol) {
        if (detail.starts_with(login_refused_text)) {
            return refused_by("Login", exchange, detail.substr(login_refused_text.size()));
        }
        if (detail.starts_with(subscription_refused_text)) {
            return refused_by("Subscription", exchange, detail.substr(subscription_refused_text.size()));
        }
    }
    // Recognised by the opening words of the error's detail, so these must stay in step with the
    // text of the unanswered wait. Other I/O errors, such as a refused connection, keep their own
    // text.
    if (error.kind() == net::WsErrorKind::io && detail.starts_with("No answer to the ")) {
        return order_stream_unanswered(limit);
    }
    return "Failed to connect: " + error.display();
}

std::string order_stream_unanswered(std::chrono::nanoseconds limit) {
    return "No answer to the login and subscription within " + platform::text::duration_debug(limit);
}

// The accessors give null for other kinds, so each test picks out one case. For "Bybit", a refusal
// "invalid topic" becomes "Subscription refused by Bybit: invalid topic".
std::string order_stream_error(std::string_view exchange, const WsError& error, std::chrono::nanoseconds limit) {
    const auto* failure = error.client_error();
    if (failure == nullptr) return error.unknown() ? error.unknown()->message() : error.to_string();
    if (const auto* cause = failure->websocket()) return order_stream_connection_failure(exchange, *cause, limit);
    if (const auto* refusal = failure->refusal()) return refused_by("Subscription", exchange, *refusal);
    if (failure->kind() == WsExchangeClientError::Kind::SubscriptionTimeout) return order_stream_unanswered(limit);
    return failure->display();
}

std::string shown_stream_address(const std::string& endpoint) {
    return platform::net::http::apply_endpoint_overrides(endpoint).value_or(endpoint);
}

// The prefix and the earlier callback are copied into the new one, so both must be set in
// `settings` before this call; `open_order_stream` does so. `target` is held as a view and must
// outlive the callback.
StreamSettings logging_reconnections(StreamSettings settings, const std::string& endpoint, std::string_view target) {
    auto& policy = settings.reconnect_config;
    policy.on_disconnected = SharedFn<void()>(
        [then = policy.on_disconnected, shown = shown_stream_address(endpoint), target, prefix = policy.line_prefix] {
            KN_LOG_WARN(target, "{}Reconnecting to {}...", prefix, shown);
            then();
        });
    return settings;
}

// Not a coroutine itself: it fills in the listener at once and returns the awaitable of
// `listen_topic`.
platform::async::Awaitable<std::expected<OrderTopicReceiver, WsError>> listen_order_topic(
    std::shared_ptr<WsExchangeClient> ws, std::string client_id, std::vector<domain::SubscriptionMessage> entries,
    std::string_view target,
    std::function<
        platform::async::Awaitable<std::optional<domain::UnifiedOrderUpdates>>(const platform::net::ws::Message&)>
        read,
    std::size_t capacity) {
    TopicListener<domain::UnifiedOrderUpdates> listener{std::move(client_id), target, "order",
                                                        std::move(entries),   {},     std::move(read)};
    listener.own_lines = false;
    listener.releases = false;
    return listen_topic<domain::UnifiedOrderUpdates>(std::move(ws), std::move(listener), capacity);
}

}  // namespace zq_core::client::ws
