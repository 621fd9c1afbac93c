#include "ri_vevizidav/okx/ws/private/unified_listener.h"

#include <memory>
#include <string>

#include "ri_vevizidav/okx/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::domain::UnifiedPosition;

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [&market](const ws_models::Position& position, const Client::SymbolInfoMap& symbols) {
        return ws_models::to_unified_position(position, market.exchange, symbols, market.rules);
    };
    return zq_core::client::ws::unify_records<UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_position_target, "position", market.position_stream_ended, platform::log::Level::Error},
        &PositionPush::data, convert, channel_capacity);
}

}  // namespace ri_vevizidav::okx::ws::private_
