/*
 * Subscribes a client's connection to its market's positions and feeds the pushes into a bounded
 * queue from a background task. The caller gets the receiving end only once the topic is held; a
 * failure there is returned and no task starts. From then on the task runs until the receiver
 * closes or the connection ends, and only the first of these releases the topic. The task owns its
 * share of the connection, its inbound receiver and the sender, so it does not depend on the
 * client object staying alive.
 */
#include "ri_vevizidav/okx/ws/private/position_listener.h"

#include <string>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/log/log.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::client::ws::WsExchangeClient;
using zq_core::domain::SubscriptionMessage;

// Only the argument of a push, to tell the channel's pushes from everything else before reading them whole.
struct PushHead {
    ws_models::PrivateResponseArg arg;
};

// The market is kept by address, so it must outlive the task, as the namespace-level market
// entries do. The entries are kept because the release must name the same ones that were held.
struct Listener {
    const PrivateMarket* market;
    std::string client_id;
    std::vector<SubscriptionMessage> entries;
    std::shared_ptr<WsExchangeClient> ws_client;
};

}  // namespace

}  // namespace ri_vevizidav::okx::ws::private_

// A specialization has to stand in a namespace enclosing the template and be declared before its
// first use, which is why the surrounding namespace is closed here and reopened before read_push.
template <>
struct platform::json::Describe<ri_vevizidav::okx::ws::private_::PushHead> {
    using H = ri_vevizidav::okx::ws::private_::PushHead;
    static constexpr auto description = json::record<H>("PushHead", json::field(&H::arg, "arg"));
};

namespace ri_vevizidav::okx::ws::private_ {

namespace {

// The push, when the message is one of the market's "positions" pushes; nothing for anything else.
std::optional<PositionPush> read_push(const Listener& listener, const platform::net::ws::Message& message) {
    auto head = platform::json::from_str<PushHead>(message.payload);
    // A message that fails here is passed over silently, since other traffic on the shared
    // connection is expected. Only one that names this channel and type and then does not read is
    // worth a warning.
    if (!head || head->arg.topic != "positions" || head->arg.market != listener.market->inst_type) return std::nullopt;
    auto push = platform::json::from_str<PositionPush>(message.payload);
    if (!push) {
        KN_LOG_WARN(listener.market->position_listener_target, "[{}]: Failed to read position response: {}",
                    listener.client_id, push.error().display());
        return std::nullopt;
    }
    return std::move(*push);
}

// Takes its arguments by reference, so they must outlive it; they live in the frame of run, which
// awaits it. It returns only when the inbound stream fails.
Awaitable<void> forward(const Listener& listener,
                        platform::async::BackpressuredReceiver<platform::net::ws::Message>& inbound,
                        platform::async::QueueSender<PositionPush>& sender) {
    const auto target = listener.market->position_listener_target;
    for (;;) {
        auto message = co_await inbound.recv();
        if (!message) {
            // The connection has ended for good: nothing can arrive any more.
            KN_LOG_ERROR(target, "[{}]: Failed to receive position response from websocket stream with error {}",
                         listener.client_id, message.error().display());
            co_return;
        }
        auto push = read_push(listener, *message);
        if (!push || push->data.empty()) continue;
        KN_LOG_INFO(target, "[{}]: Received position response: {}", listener.client_id,
                    platform::text::debug_arg(*push));
        // Waits while the queue is full. A failed send is logged without leaving the loop, because
        // run watches for the closed receiver itself.
        if (auto sent = co_await sender.send(std::move(*push)); !sent) {
            KN_LOG_WARN(target, "[{}]: Failed to forward position response to downstream receivers: {}",
                        listener.client_id, sent.error().display());
        }
    }
}

Awaitable<void> run(Listener listener, platform::async::BackpressuredReceiver<platform::net::ws::Message> inbound,
                    platform::async::QueueSender<PositionPush> sender) {
    // Index 0 means the consumer has gone, index 1 that forward has returned. Watching the close
    // separately lets the task end even when no further push arrives to make a send fail.
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  forward(listener, inbound, sender));
    if (outcome.index() == 1) co_return;  // the connection has ended: nothing to unsubscribe from
    const auto target = listener.market->position_listener_target;
    KN_LOG_INFO(target, "[{}]: Unsubscribing from position topic: {}", listener.client_id,
                platform::text::debug_arg(listener.entries));
    // A copy goes to the release, so the listener's own list stays intact.
    auto entries = listener.entries;
    if (auto released = co_await listener.ws_client->release_topic(std::move(entries)); !released) {
        KN_LOG_WARN(target, "[{}]: Failed to unsubscribe from position topic: {}", listener.client_id,
                    released.error().display());
    }
}

}  // namespace

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client) {
    const auto& market = client.market();
    SubscriptionMessage entry{"positions", {}, {{"instType", std::string(market.inst_type)}}};
    Listener listener{&market, client.client_id(), {std::move(entry)}, client.ws_client()};
    // Before the subscription: the snapshot that follows its acknowledgement is not missed.
    auto inbound = listener.ws_client->message_receiver();
    // Copied for the same reason: the listener still needs its entries to release the topic later.
    auto entries = listener.entries;
    if (auto held = co_await listener.ws_client->hold_topic(std::move(entries)); !held) {
        co_return std::unexpected(WsError(std::move(held.error())));
    }
    auto [sender, receiver] = platform::async::bounded_queue<PositionPush>(channel_capacity);
    // Built in a statement of its own because the listener is moved from in the spawn call, where
    // the order in which arguments are evaluated is not fixed.
    auto name = "position listener " + listener.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run(std::move(listener), std::move(inbound), std::move(sender)), std::move(name));
    co_return std::move(receiver);
}

}  // namespace ri_vevizidav::okx::ws::private_
