// Newex's position topic and how its pushes are told, on the kit's listener (topic_listener.h).

#include "ri_vevizidav/newex/ws/private/topic_listener.h"

#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::newex::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<models::PositionPush>, WsError>>
subscribe_positions(const Client& client) {
    const auto& market = client.market();
    const auto matches = [](const models::FrameHead& head) { return !head.op && head.topic == "positions"; };
    return zq_core::client::ws::listen_records<models::FrameHead>(
        client, {market.position_listener_target, "position", {{"positions", {}, {}}}, matches},
        &models::PositionPush::data, "symbol", channel_capacity);
}

}  // namespace ri_vevizidav::newex::ws::private_
