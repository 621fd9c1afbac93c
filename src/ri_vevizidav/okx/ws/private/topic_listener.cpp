#include "ri_vevizidav/okx/ws/private/topic_listener.h"

#include <string>
#include <vector>

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::domain::SubscriptionMessage;

// Only the argument of a push, to tell the channel's pushes from everything else before reading them whole.
struct PushHead {
    ws_models::PrivateResponseArg arg;
};

}  // namespace

}  // namespace ri_vevizidav::okx::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::okx::ws::private_::PushHead> {
    using H = ri_vevizidav::okx::ws::private_::PushHead;
    static constexpr auto description = json::record<H>("PushHead", json::field(&H::arg, "arg"));
};

namespace ri_vevizidav::okx::ws::private_ {

namespace {

// The push, when the message is one of the market's "positions" pushes; nothing for anything else.
// Pushes without positions are skipped too.
std::optional<PositionPush> read_push(const PrivateMarket& market, const std::string& client_id,
                                      const platform::net::ws::Message& message) {
    auto head = platform::json::from_str<PushHead>(message.payload);
    if (!head || head->arg.topic != "positions" || head->arg.market != market.inst_type) return std::nullopt;
    return zq_core::client::ws::read_records<PositionPush>({market.position_listener_target, client_id, "position"},
                                                           message, &PositionPush::data, "instId");
}

}  // namespace

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client) {
    const auto& market = client.market();
    SubscriptionMessage entry{"positions", {}, {{"instType", std::string(market.inst_type)}}};
    auto read = [&market, id = client.client_id()](const platform::net::ws::Message& message) {
        return read_push(market, id, message);
    };
    return zq_core::client::ws::listen_topic<PositionPush>(
        client.ws_client(),
        {client.client_id(), market.position_listener_target, "position", {std::move(entry)}, std::move(read)},
        channel_capacity);
}

}  // namespace ri_vevizidav::okx::ws::private_
