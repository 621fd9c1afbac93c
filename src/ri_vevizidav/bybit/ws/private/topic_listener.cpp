#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/topic_listener.h"
#include "zq_core/client/ws/unread_records.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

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
    auto read = [keeps, topic, log_target, name_key,
                 id = client.client_id()](const platform::net::ws::Message& message) -> std::optional<Push> {
        auto push = platform::json::from_str<Push>(message.payload);
        if (!push || !is_topic(push->topic, topic)) return std::nullopt;  // replies, pongs and other topics
        zq_core::client::ws::log_unread_records(log_target, id, topic, name_key, push->data.unread);
        if (keeps != nullptr) std::erase_if(push->data, [keeps](const Record& r) { return !keeps(r); });
        if (push->data.empty()) return std::nullopt;
        return std::move(*push);
    };
    return zq_core::client::ws::listen_topic<Push>(
        client.ws_client(),
        {client.client_id(), log_target, topic, {SubscriptionMessage{std::string(topic), {}, {}}}, std::move(read)},
        channel_capacity);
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
