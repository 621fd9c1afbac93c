// Newex's position conversion, on the kit's unified listener (unified_listener.h).

#include "ri_vevizidav/newex/ws/private/unified_listener.h"

#include "ri_vevizidav/newex/models/conversion.h"
#include "ri_vevizidav/newex/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::newex::ws::private_ {

// This is a plain function, not a coroutine: it hands back the awaitable that unify_records makes.
// The raw stage can fail with WsError while this one promises GeneralError, so the change of error
// type is left to the kit.
boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [&market](const models::Position& position, const Client::SymbolInfoMap& symbols) {
        return models::to_unified_position(position, market.exchange, symbols);
    };
    // The raw subscription goes in un-awaited, so the kit decides when it runs; both stages use
    // the same channel_capacity.
    return zq_core::client::ws::unify_records<zq_core::domain::UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_position_target, "position", market.position_stream_ended, platform::log::Level::Error},
        &models::PositionPush::data, &models::Position::symbol, convert, channel_capacity);
}

}  // namespace ri_vevizidav::newex::ws::private_
