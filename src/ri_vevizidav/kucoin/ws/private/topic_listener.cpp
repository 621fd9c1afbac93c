#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"

#include <string>
#include <unordered_set>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/push_records.h"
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

// Whether the message is one of the market's pushes: of type "message" on its topic.
bool is_market_push(const PrivateMarket& market, const platform::net::ws::Message& message) {
    auto head = platform::json::from_str<PushHead>(message.payload);
    return head && head->type == "message" && is_market_topic(market, head->topic);
}

// The push read whole; a push of the topic that does not read is logged at WARN.
template <class Push>
std::optional<Push> read_push(const PrivateMarket& market, const std::string& client_id,
                              const platform::net::ws::Message& message) {
    return zq_core::client::ws::read_push<Push>({market.listener_target, client_id, market.noun}, message);
}

// A change of a position of the market; mark-price and funding-settlement events (told by what they name) and the
// positions of the contracts passed over (`elsewhere`: the other futures market's, and those no pair names) give
// nothing.
std::optional<models::PositionPush> position_change(const PrivateMarket& market, const std::string& client_id,
                                                    const std::unordered_set<std::string>& elsewhere,
                                                    const platform::net::ws::Message& message) {
    if (!is_market_push(market, message)) return std::nullopt;
    auto names = platform::json::from_str<models::PositionPushNames>(message.payload);
    if (names && models::position_event(*names) != models::PositionEvent::PositionChange) return std::nullopt;
    auto push = read_push<models::PositionPush>(market, client_id, message);
    if (!push || elsewhere.contains(push->data.symbol)) return std::nullopt;
    return push;
}

// A balance change of the market's account; the other accounts' give nothing.
std::optional<models::WalletPush> balance_change(const PrivateMarket& market, const std::string& client_id,
                                                 const platform::net::ws::Message& message) {
    if (!is_market_push(market, message)) return std::nullopt;
    auto push = read_push<models::WalletPush>(market, client_id, message);
    if (!push || models::wallet_account(push->data) != market.wallet_account) return std::nullopt;
    return push;
}

std::vector<SubscriptionMessage> entries(const PrivateMarket& market, zq_core::domain::CurrencyPair filler) {
    return {SubscriptionMessage{std::string(market.topic), std::move(filler), {{"privateChannel", "true"}}}};
}

}  // namespace

ListenerTask<models::PositionPush> subscribe_positions(const Client& client) {
    const auto& market = client.market();
    // The closure holds what it reads, not the client: the task must not hold the connection through it.
    auto read = [&market, id = client.client_id(),
                 elsewhere = client.elsewhere()](const platform::net::ws::Message& message) {
        return position_change(market, id, *elsewhere, message);
    };
    return zq_core::client::ws::listen_topic<models::PositionPush>(
        client.ws_client(),
        {client.client_id(), market.listener_target, market.noun, entries(market, {"", ""}), std::move(read)},
        channel_capacity);
}

ListenerTask<models::WalletPush> subscribe_wallet(const Client& client) {
    const auto& market = client.market();
    auto read = [&market, id = client.client_id()](const platform::net::ws::Message& message) {
        return balance_change(market, id, message);
    };
    return zq_core::client::ws::listen_topic<models::WalletPush>(
        client.ws_client(),
        {client.client_id(), market.listener_target, market.noun, entries(market, {"it doesn't", "matter"}),
         std::move(read)},
        channel_capacity);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
