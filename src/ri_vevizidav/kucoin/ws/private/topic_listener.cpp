#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"

#include <string>
#include <variant>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "platform/log/log.h"
#include "zq_core/client/ws/topic_listener.h"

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

// The push read whole, when the message is one of the market's pushes; nothing for anything else.
template <class Push>
std::optional<Push> read_push(const PrivateMarket& market, const std::string& client_id,
                              const platform::net::ws::Message& message) {
    auto head = platform::json::from_str<PushHead>(message.payload);
    if (!head || head->type != "message" || !is_market_topic(market, head->topic)) return std::nullopt;
    auto push = platform::json::from_str<Push>(message.payload);
    if (!push) {
        KN_LOG_WARN(market.listener_target, "[{}]: Failed to read {} response: {}", client_id, market.noun,
                    push.error().display());
        return std::nullopt;
    }
    return std::move(*push);
}

// The position change of a push; mark-price and funding-settlement events give nothing.
std::optional<models::PositionPush> position_change(models::PositionEventPush push) {
    auto* position = std::get_if<models::PositionData>(&push.data);
    if (position == nullptr) return std::nullopt;
    return models::PositionPush{std::move(push.type),         std::move(push.topic),   std::move(push.subject),
                                std::move(push.channel_type), std::move(push.user_id), std::move(*position)};
}

std::vector<SubscriptionMessage> entries(const PrivateMarket& market, zq_core::domain::CurrencyPair filler) {
    return {SubscriptionMessage{std::string(market.topic), std::move(filler), {{"privateChannel", "true"}}}};
}

}  // namespace

ListenerTask<models::PositionPush> subscribe_positions(const Client& client) {
    const auto& market = client.market();
    auto read = [&market, id = client.client_id()](
                    const platform::net::ws::Message& message) -> std::optional<models::PositionPush> {
        auto push = read_push<models::PositionEventPush>(market, id, message);
        if (!push) return std::nullopt;
        return position_change(std::move(*push));
    };
    return zq_core::client::ws::listen_topic<models::PositionPush>(
        client.ws_client(),
        {client.client_id(), market.listener_target, market.noun, entries(market, {"", ""}), std::move(read)},
        channel_capacity);
}

ListenerTask<models::WalletPush> subscribe_wallet(const Client& client) {
    const auto& market = client.market();
    auto read = [&market, id = client.client_id()](const platform::net::ws::Message& message) {
        return read_push<models::WalletPush>(market, id, message);
    };
    return zq_core::client::ws::listen_topic<models::WalletPush>(
        client.ws_client(),
        {client.client_id(), market.listener_target, market.noun, entries(market, {"it doesn't", "matter"}),
         std::move(read)},
        channel_capacity);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
