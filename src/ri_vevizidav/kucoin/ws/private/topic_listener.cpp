#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"

#include <string>
#include <unordered_set>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// Only the kind and the topic of a message, to tell the topic's pushes from everything else before reading them.
struct PushHead {
    std::string type;
    std::string topic;
};

}  // namespace

}  // namespace ri_vevizidav::kucoin::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::ws::private_::PushHead> {
    using H = ri_vevizidav::kucoin::ws::private_::PushHead;
    static constexpr auto description = json::record<H>("PushHead", json::field(&H::type, "type").defaulted(),
                                                        json::field(&H::topic, "topic").defaulted());
};

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::client::ws::TopicPushes;

// The market's topic and its pushes: of type "message" on its topic.
TopicPushes<PushHead> market_pushes(const PrivateMarket& market, zq_core::domain::CurrencyPair filler) {
    return {market.listener_target,
            market.noun,
            {SubscriptionMessage{std::string(market.topic), std::move(filler), {{"privateChannel", "true"}}}},
            [&market](const PushHead& head) { return head.type == "message" && is_market_topic(market, head.topic); }};
}

// A change of a position of the market; mark-price and funding-settlement events (told by what they name) and the
// positions of the contracts passed over (`elsewhere`: the other futures market's, and those no pair names) give
// nothing. A push of the topic that does not read is logged at WARN.
std::optional<models::PositionPush> position_change(const TopicPushes<PushHead>& topic, const std::string& client_id,
                                                    const std::unordered_set<std::string>& elsewhere,
                                                    const platform::net::ws::Message& message) {
    if (!zq_core::client::ws::is_topic_push(topic.matches, message)) return std::nullopt;
    auto names = platform::json::from_str<models::PositionPushNames>(message.payload);
    if (names && models::position_event(*names) != models::PositionEvent::PositionChange) return std::nullopt;
    auto push =
        zq_core::client::ws::read_push<models::PositionPush>({topic.log_target, client_id, topic.noun}, message);
    if (!push || elsewhere.contains(push->data.symbol)) return std::nullopt;
    return push;
}

}  // namespace

ListenerTask<models::PositionPush> subscribe_positions(const Client& client) {
    auto topic = market_pushes(client.market(), {"", ""});
    // The closure holds what it reads, not the client: the task must not hold the connection through it.
    auto read = [topic, id = client.client_id(),
                 elsewhere = client.elsewhere()](const platform::net::ws::Message& message) {
        return position_change(topic, id, *elsewhere, message);
    };
    return zq_core::client::ws::listen_topic<models::PositionPush>(
        client.ws_client(), {client.client_id(), topic.log_target, topic.noun, topic.entries, std::move(read)},
        channel_capacity);
}

// A balance change of the market's account; the other accounts' give nothing.
ListenerTask<models::WalletPush> subscribe_wallet(const Client& client) {
    const auto& market = client.market();
    const auto keeps = [&market](const models::WalletPush& push) {
        return models::wallet_account(push.data) == market.wallet_account;
    };
    return zq_core::client::ws::listen_pushes<PushHead, models::WalletPush>(
        client, market_pushes(market, {"it doesn't", "matter"}), channel_capacity, keeps);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
