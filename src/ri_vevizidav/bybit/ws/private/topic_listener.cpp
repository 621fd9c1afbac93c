#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

#include <algorithm>
#include <string>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/log/log.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using platform::async::Awaitable;
using zq_core::client::ws::WsExchangeClient;
using zq_core::domain::SubscriptionMessage;

// One topic: its name, its log target and which of its records a client keeps (all when null).
template <class Record>
struct Topic {
    std::string_view name;
    std::string_view log_target;
    bool (*keeps)(const Record&);
};

template <class Record>
struct Listener {
    Topic<Record> topic;
    std::string client_id;
    std::vector<SubscriptionMessage> entries;
    std::shared_ptr<WsExchangeClient> ws_client;
};

template <class Record>
Awaitable<void> forward(const Listener<Record>& listener,
                        platform::async::BackpressuredReceiver<platform::net::ws::Message>& inbound,
                        platform::async::QueueSender<models::PrivateWsResponse<Record>>& sender) {
    const auto& topic = listener.topic;
    for (;;) {
        auto message = co_await inbound.recv();
        if (!message) {
            // The connection has ended for good: nothing can arrive any more.
            KN_LOG_ERROR(topic.log_target, "[{}]: Failed to receive {} response from websocket stream with error {}",
                         listener.client_id, topic.name, message.error().display());
            co_return;
        }
        auto push = platform::json::from_str<models::PrivateWsResponse<Record>>(message->payload);
        if (!push) continue;  // replies, pongs and other topics
        if (topic.keeps != nullptr) std::erase_if(push->data, [&topic](const Record& r) { return !topic.keeps(r); });
        if (push->data.empty()) continue;
        KN_LOG_INFO(topic.log_target, "[{}]: Received {} response: {}", listener.client_id, topic.name,
                    platform::text::debug_arg(*push));
        if (auto sent = co_await sender.send(std::move(*push)); !sent) {
            KN_LOG_WARN(topic.log_target, "[{}]: Failed to forward {} response to downstream receivers: {}",
                        listener.client_id, topic.name, sent.error().display());
        }
    }
}

template <class Record>
Awaitable<void> run(Listener<Record> listener,
                    platform::async::BackpressuredReceiver<platform::net::ws::Message> inbound,
                    platform::async::QueueSender<models::PrivateWsResponse<Record>> sender) {
    auto outcome = co_await platform::async::race(platform::async::RaceStart::InOrder, sender.closed(),
                                                  forward(listener, inbound, sender));
    if (outcome.index() == 1) co_return;  // the connection has ended: nothing to unsubscribe from
    const auto& topic = listener.topic;
    KN_LOG_INFO(topic.log_target, "[{}]: Unsubscribing from {} topic: {}", listener.client_id, topic.name,
                platform::text::debug_arg(listener.entries));
    auto entries = listener.entries;
    if (auto released = co_await listener.ws_client->release_topic(std::move(entries)); !released) {
        KN_LOG_WARN(topic.log_target, "[{}]: Failed to unsubscribe from {} topic: {}", listener.client_id, topic.name,
                    released.error().display());
    }
}

template <class Record>
ListenerTask<models::PrivateWsResponse<Record>> subscribe(const Client& client, Topic<Record> topic) {
    Listener<Record> listener{
        topic, client.client_id(), {SubscriptionMessage{std::string(topic.name), {}, {}}}, client.ws_client()};
    // Before the subscription: a push that follows its confirmation at once is not missed.
    auto inbound = listener.ws_client->message_receiver();
    auto entries = listener.entries;
    if (auto held = co_await listener.ws_client->hold_topic(std::move(entries)); !held) {
        co_return std::unexpected(WsError(std::move(held.error())));
    }
    auto [sender, receiver] = platform::async::bounded_queue<models::PrivateWsResponse<Record>>(channel_capacity);
    auto name = std::string(topic.name) + " listener " + listener.client_id;
    auto executor = co_await boost::asio::this_coro::executor;
    platform::async::spawn(executor, run<Record>(std::move(listener), std::move(inbound), std::move(sender)),
                           std::move(name));
    co_return std::move(receiver);
}

}  // namespace

ListenerTask<PositionPush> subscribe_positions(const Client& client) {
    const auto& market = client.market();
    return subscribe<models::Position>(client, {"position", market.position_listener_target, market.keeps_position});
}

ListenerTask<WalletPush> subscribe_wallets(const Client& client) {
    return subscribe<models::GetBalanceFullData>(client, {"wallet", client.market().wallet_listener_target, nullptr});
}

}  // namespace ri_vevizidav::bybit::ws::private_
