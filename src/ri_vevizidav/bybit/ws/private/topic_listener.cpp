#include "ri_vevizidav/bybit/ws/private/topic_listener.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// The topic's pushes that keep at least one of the client's records (all of them when `keeps` is null).
template <class Record>
ListenerTask<models::PrivateWsResponse<Record>> subscribe(const Client& client, std::string_view topic,
                                                          std::string_view log_target, bool (*keeps)(const Record&)) {
    using Push = models::PrivateWsResponse<Record>;
    auto read = [keeps](const platform::net::ws::Message& message) -> std::optional<Push> {
        auto push = platform::json::from_str<Push>(message.payload);
        if (!push) return std::nullopt;  // replies, pongs and other topics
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
    return subscribe<models::Position>(client, "position", market.position_listener_target, market.keeps_position);
}

ListenerTask<WalletPush> subscribe_wallets(const Client& client) {
    return subscribe<models::GetBalanceFullData>(client, "wallet", client.market().wallet_listener_target, nullptr);
}

}  // namespace ri_vevizidav::bybit::ws::private_
