#include "ri_vevizidav/okx/ws/private/unified_listener.h"

#include <memory>
#include <string>

#include "platform/log/log.h"
#include "ri_vevizidav/okx/ws/private/topic_listener.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::domain::UnifiedPosition;

// A position that does not convert is logged and left out; a push none of whose positions converts gives nothing.
std::optional<std::vector<UnifiedPosition>> convert(const PositionPush& push, const std::string& client_id,
                                                    const PrivateMarket& market, const models::SymbolInfoMap& symbols) {
    std::vector<UnifiedPosition> positions;
    positions.reserve(push.data.size());
    for (const auto& position : push.data) {
        auto unified = ws_models::to_unified_position(position, market.exchange, symbols, market.rules);
        if (!unified) {
            KN_LOG_ERROR(market.unified_position_target, "[{}]: Failed to convert to unified position: {}", client_id,
                         unified.error().to_string());
            continue;
        }
        positions.push_back(std::move(*unified));
    }
    if (positions.empty()) return std::nullopt;
    return positions;
}

}  // namespace

boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<UnifiedPosition>>, zq_core::domain::GeneralError>>
start_position_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [id = client.client_id(), &market, symbols = client.unified_symbol_info()](
                          const PositionPush& push) -> zq_core::client::ws::UnifiedConversion<UnifiedPosition> {
        co_return convert(push, id, market, *symbols);
    };
    return zq_core::client::ws::unify<PositionPush, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_position_target, "position", market.position_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::okx::ws::private_
