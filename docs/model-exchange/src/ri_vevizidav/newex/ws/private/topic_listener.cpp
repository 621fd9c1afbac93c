#include "ri_vevizidav/newex/ws/private/topic_listener.h"

#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::newex::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<models::PositionPush>, WsError>>
subscribe_positions(const Client& client) {
    const auto& market = client.market();
    auto read = [&market, id = client.client_id()](const platform::net::ws::Message& message) {
        auto head = platform::json::from_str<models::FrameHead>(message.payload);
        std::optional<models::PositionPush> none;
        if (!head || head->op || head->topic != "positions") return none;
        return zq_core::client::ws::read_records<models::PositionPush>(
            {market.position_listener_target, id, "position"}, message, &models::PositionPush::data, "symbol");
    };
    return zq_core::client::ws::listen_topic<models::PositionPush>(
        client.ws_client(),
        {client.client_id(), market.position_listener_target, "position", {{"positions", {}, {}}}, std::move(read)},
        channel_capacity);
}

}  // namespace ri_vevizidav::newex::ws::private_
