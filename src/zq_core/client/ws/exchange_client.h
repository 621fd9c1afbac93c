#pragma once

// The generic private-stream client of an exchange market, over the exchange's WsMessageBuilder.
//
//     auto client = co_await WsExchangeClient::connect(std::move(config));   // fails fast if it cannot open
//     auto updates = (*client)->message_receiver();                         // every message from now on
//     co_await (*client)->subscribe_topic({entry});                          // confirmed, refused or timed out
//
// Once connected, tasks carry the connection: a reader fans every received message out to the receivers
// through a back-pressured broadcast (nothing is dropped: a slow receiver slows the reader), a writer sends
// the outbound queue in order, and a heartbeat (when configured) keeps the connection alive. After every
// (re)connection the login is the first frame, then one subscription per recorded entry, then whatever was
// queued meanwhile. The stream reconnects until the client closes, and it closes with its owners: when the last
// holder of the handle is gone the writer sends a Close frame, the reader ends (receivers see the end) and the
// heartbeat and any reconnection stop.

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/backpressured_broadcast.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "platform/net/ws/message.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/exchange_client_error.h"
#include "zq_core/client/ws/outbound_message.h"
#include "zq_core/client/ws/subscription_set.h"

namespace zq_core::client::ws {

// A received message as its receivers get it: read-only and shared, one copy of the text for all of them.
using SharedMessage = std::shared_ptr<const platform::net::ws::Message>;

class WsExchangeClient {
public:
    // Capacity of the inbound channel: the most messages held for receivers before the reader waits.
    static constexpr std::size_t inbound_capacity = 65535;

    // Opens the first connection (attempts and pauses by the reconnect policy) and starts the tasks. Fails with
    // `Websocket` and the error of the attempt that ended connecting; no task is started then.
    static platform::async::Awaitable<std::expected<std::shared_ptr<WsExchangeClient>, WsExchangeClientError>> connect(
        WsClientConfig config);

    ~WsExchangeClient();
    WsExchangeClient(const WsExchangeClient&) = delete;
    WsExchangeClient& operator=(const WsExchangeClient&) = delete;

    // The stream's name, at the head of every log line of its tasks.
    const std::string client_id;
    // The confirmed entries, subscribed again after every reconnection.
    const std::shared_ptr<SubscriptionSet> subscriptions;

    // A receiver of every message received from now on (text and binary; control frames stay inside).
    [[nodiscard]] platform::async::BackpressuredReceiver<SharedMessage> message_receiver() const;

    // Subscribes each entry in turn: queued, then confirmed (recorded), refused (`SubscriptionRefused`) or timed
    // out (`SubscriptionTimeout`); `TopicAlreadySubscribed` for a recorded entry, `QueueSend` once the writer has
    // ended, `EndOfStream` once no message can arrive any more. Entries done before an error stay done.
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> subscribe_topic(
        std::vector<domain::SubscriptionMessage> entries) const;
    // The twin: `TopicNotFound` for an entry that is not recorded; a confirmed entry is no longer recorded.
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> unsubscribe_topic(
        std::vector<domain::SubscriptionMessage> entries) const;

    // Shared use of topics by several listeners of this client: the first holder of an entry subscribes it (an
    // entry recorded already counts as subscribed), later holders only count; releasing counts down, and the
    // last holder's release unsubscribes. A failed hold holds nothing (entries of the call held before the
    // failure are released again). Holds and releases of one client take turns.
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> hold_topic(
        std::vector<domain::SubscriptionMessage> entries) const;
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> release_topic(
        std::vector<domain::SubscriptionMessage> entries) const;

    // Ends the stream now, as when the last owner goes: a Close frame, then no reconnection; receivers see the
    // end, later subscriptions fail (`QueueSend`) and waiting ones end (`EndOfStream`).
    void close() { close_.fire(); }
    // Ends the current connection with a Close frame (after what is queued before it); the stream then opens a
    // new one as after a drop, asking the builder for a fresh address, and logs in and resubscribes. False once
    // the writer has ended.
    bool reconnect() const { return static_cast<bool>(outbound_.send(WsOutboundMessage::reconnect())); }

    // How subscriptions are retried and how long one waits for its answer.
    const WsRetryConfig& retry_config() const { return retry_config_; }

    // Fires once every task of the client has ended and every connection it opened is closed: after the client
    // closed (its last owner gone, or `close()`), nothing of its stream is left.
    [[nodiscard]] platform::async::StopToken ended() const { return ended_; }

private:
    struct Parts;
    explicit WsExchangeClient(Parts parts);

    enum class Direction { Subscribe, Unsubscribe };
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> change(
        std::vector<domain::SubscriptionMessage> entries, Direction direction) const;
    platform::async::Awaitable<std::expected<void, WsExchangeClientError>> send_until_confirmed(
        const domain::SubscriptionMessage& entry, const WsOutboundMessage& item,
        platform::async::BackpressuredReceiver<SharedMessage>& receiver, Direction direction) const;

    struct Holds;
    std::shared_ptr<Holds> holds_;
    std::shared_ptr<const WsMessageBuilder> builder_;
    WsRetryConfig retry_config_;
    platform::async::UnboundedSender<WsOutboundMessage> outbound_;
    platform::async::InactiveReceiver<SharedMessage> inbound_;
    mutable platform::async::StopSource close_;  // fires when the handle goes
    platform::async::StopToken ended_;
};

}  // namespace zq_core::client::ws
