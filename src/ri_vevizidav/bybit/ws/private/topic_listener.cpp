#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

#include <string>
#include <vector>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// Only the topic of a message, to tell the topic's pushes from replies, pongs and other topics before reading them.
struct PushTopic {
    std::string topic;
};

}  // namespace

}  // namespace ri_vevizidav::bybit::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::bybit::ws::private_::PushTopic> {
    using H = ri_vevizidav::bybit::ws::private_::PushTopic;
    static constexpr auto description = json::record<H>("PushTopic", json::field(&H::topic, "topic"));
};

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

// Whether a push's topic is `topic` ("position", or a market's "position.linear").
bool is_topic(std::string_view pushed, std::string_view topic) {
    return pushed.starts_with(topic) && (pushed.size() == topic.size() || pushed[topic.size()] == '.');
}

// The topic's pushes that keep at least one of the client's records (all of them when `keeps` is null); a record
// that does not read is logged (named by its `name_key`) and the others go on.
template <class Record>
ListenerTask<models::PrivateWsResponse<Record>> subscribe(const Client& client, std::string_view topic,
                                                          std::string_view log_target, std::string_view name_key,
                                                          bool (*keeps)(const Record&)) {
    using Push = models::PrivateWsResponse<Record>;
    // Replies, pongs and other topics are none of the topic's.
    const auto matches = [topic](const PushTopic& head) { return is_topic(head.topic, topic); };
    return zq_core::client::ws::listen_records<PushTopic>(
        client, {log_target, topic, {SubscriptionMessage{std::string(topic), {}, {}}}, matches}, &Push::data, name_key,
        channel_capacity, keeps);
}

}  // namespace

ListenerTask<PositionPush> subscribe_positions(const Client& client) {
    const auto& market = client.market();
    return subscribe<models::Position>(client, "position", market.position_listener_target, "symbol",
                                       market.keeps_position);
}

ListenerTask<WalletPush> subscribe_wallets(const Client& client) {
    return subscribe<models::GetBalanceFullData>(client, "wallet", client.market().wallet_listener_target,
                                                 "accountType", nullptr);
}

}  // namespace ri_vevizidav::bybit::ws::private_
