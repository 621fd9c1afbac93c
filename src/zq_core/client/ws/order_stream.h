#pragma once

// The order stream of an account, for every exchange whose private stream carries order updates: the listener of
// the order topic on the exchange's private client, and the reading every order stream shares. The exchange's
// reader only says what a frame is (a frame that does not read, an answer, a push of order records) and how a
// record converts; the reading does the rest.
//
//     OrderStreamReading reading(client.context()->log_target, client.endpoint(), "newex::ws::client::private",
//                                "newex::ws::client");
//     ... on an answer:  return reading.answered(OrderStreamAnswer::Subscription, refused, shown);
//     ... on a push:     return reading.updates(push.data, "orderId", &Order::orderId, convert);
//     auto updates = co_await listen_order_topic(client, {topic, {}, {}}, target, read);
//
// - Every record of a push that does not read or does not convert is logged at WARN under the reading's target
//   ("Order update of order <id> skipped: <why>"; a record without an id is named by its place: "(record 2 of its
//   push, no order id)") and the others go on; a push none of whose records converts gives nothing.
// - A frame that does not read is logged at WARN under the stream's target ("Failed to deserialize message
//   (skipped <n>): <error>", then "Message not read: <reason>"); n counts the connection's, from its login.
// - An answer is logged at DEBUG under the reading's target ("Received operation websocket response: <shown>"),
//   a heartbeat's not at all. Every confirmation of the order topic after the first (the stream was down and is
//   subscribed again) is the `resumed` mark, in order with the pushes, after WARN "Reconnected to <address>..."
//   under the reconnection target; `logging_reconnections` writes the WARN "Reconnecting to <address>..." of the
//   drop under the same target. The address is the client's, through the endpoint overrides.
// - The listener holds the topic until the connection closes (no unsubscription goes out) and writes no line of
//   its own: the reading's are the stream's.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/async/queue.h"
#include "platform/async/task.h"
#include "platform/json/partial_list.h"
#include "platform/log/log.h"
#include "platform/net/ws/message.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/topic_listener.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/unified_order.h"

namespace zq_core::client::ws {

// An exchange's private client of the order stream, with what its consumer lent the reading.
template <class Client>
class OrderStreamClient : public Client {
public:
    OrderStreamClient(Client client, domain::OrderStreamContext context)
        : Client(std::move(client)), context_(std::make_shared<const domain::OrderStreamContext>(std::move(context))) {}
    const std::shared_ptr<const domain::OrderStreamContext>& context() const { return context_; }

private:
    std::shared_ptr<const domain::OrderStreamContext> context_;
};

// What an answer on the order stream is to the reading.
enum class OrderStreamAnswer { Login, Subscription, Heartbeat, Other };

// The reading of one order stream's frames; one per listener, called by its task alone.
class OrderStreamReading {
public:
    // `target`: where the reading's lines go (the consumer's, else the market's listener target); `endpoint`: the
    // client's address; `reconnect_target`: the reconnection lines'; `stream_target`: the lines of frames that do
    // not read.
    OrderStreamReading(std::string target, const std::string& endpoint, std::string_view reconnect_target,
                       std::string_view stream_target);

    // A frame that does not read: `error` as the reader gave it, `reason` what was wrong with it.
    std::nullopt_t unread_frame(std::string_view error, std::string_view reason);

    // An answer (`shown`: its debug form), refused or not. The login's answer starts the count of unread frames
    // again; a confirmed subscription after the first gives the `resumed` mark.
    std::optional<domain::UnifiedOrderUpdates> answered(OrderStreamAnswer answer, bool refused, std::string_view shown);

    // The updates of a push's records: `convert` gives a record's update or the error whose `message()` says why
    // not; `id` is the record's order id and `id_member` its key in the records that did not read.
    template <class Record, class Id, class Convert>
    std::optional<domain::UnifiedOrderUpdates> updates(const platform::json::PartialList<Record>& records,
                                                       std::string_view id_member, Id id, Convert convert) {
        domain::UnifiedOrderUpdates updates;
        for (const auto& unread : records.unread) skipped(unread_order_id(unread, id_member), unread.reason());
        for (const Record& record : records) {
            auto update = convert(record);
            if (!update) {
                skipped(std::invoke(id, record), update.error().message());
                continue;
            }
            updates.updates.push_back(std::move(*update));
        }
        if (updates.updates.empty()) return std::nullopt;
        return updates;
    }

    const std::string& target() const { return target_; }

private:
    void skipped(std::string_view id, std::string_view why) const;
    static std::string unread_order_id(const platform::json::UnreadElement& unread, std::string_view id_member);

    std::string target_;
    std::string shown_;
    std::string_view reconnect_target_;
    std::string_view stream_target_;
    int unread_frames_ = 0;          // frames of the connection that did not read
    std::size_t subscriptions_ = 0;  // confirmations of the order topic seen
};

// The address of `endpoint` as the stream opens it: through the endpoint overrides.
std::string shown_stream_address(const std::string& endpoint);

// `settings` with the drop logged first: WARN "Reconnecting to <address>..." under `target`, then what the
// caller's settings do.
StreamSettings logging_reconnections(StreamSettings settings, const std::string& endpoint, std::string_view target);

using OrderTopicReceiver = TopicReceiver<domain::UnifiedOrderUpdates>;

// Subscribes `entry` on the client's connection and starts the listener whose items `read` gives (at most
// `capacity` waiting). Fails with the subscription's error.
template <class Client>
platform::async::Awaitable<std::expected<OrderTopicReceiver, WsError>> listen_order_topic(
    const Client& client, domain::SubscriptionMessage entry, std::string_view target,
    std::function<std::optional<domain::UnifiedOrderUpdates>(const platform::net::ws::Message&)> read,
    std::size_t capacity) {
    TopicListener<domain::UnifiedOrderUpdates> listener{
        client.client_id(), target, "order", {std::move(entry)}, std::move(read)};
    listener.own_lines = false;
    listener.releases = false;
    return listen_topic<domain::UnifiedOrderUpdates>(client.ws_client(), std::move(listener), capacity);
}

}  // namespace zq_core::client::ws
