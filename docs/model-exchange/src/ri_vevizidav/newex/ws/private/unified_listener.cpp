#include "ri_vevizidav/newex/ws/private/unified_listener.h"

#include "ri_vevizidav/newex/models/conversion.h"
#include "ri_vevizidav/newex/ws/private/topic_listener.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::newex::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    using zq_core::domain::UnifiedPosition;
    const auto& market = client.market();
    auto conversion = [id = client.client_id(), &market, symbols = client.unified_symbol_info()](
                          const models::PositionPush& push) -> zq_core::client::ws::UnifiedConversion<UnifiedPosition> {
        co_return zq_core::client::ws::convert_records<UnifiedPosition>(
            {market.unified_position_target, id, "position", platform::log::Level::Error}, push.data,
            [&](const models::Position& position) {
                return models::to_unified_position(position, market.exchange, *symbols);
            });
    };
    return zq_core::client::ws::unify<models::PositionPush, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position", market.position_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::newex::ws::private_
