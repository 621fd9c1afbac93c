#include "ri_vevizidav/kucoin/ws/private/unified_listener.h"

#include <memory>
#include <span>
#include <string>

#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"
#include "zq_core/client/ws/push_records.h"
#include "zq_core/client/ws/topic_listener.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [id = client.client_id(), &market, symbols = client.unified_symbol_info()](
                          const models::PositionPush& push) -> UnifiedConversion<UnifiedPosition> {
        co_return zq_core::client::ws::convert_records<UnifiedPosition>(
            {market.unified_target, id, "position", platform::log::Level::Warn}, std::span(&push.data, 1),
            [&](const models::PositionData& position) {
                return models::to_unified_position(position, market.exchange, *symbols, market.position_size);
            });
    };
    return zq_core::client::ws::unify<models::PositionPush, UnifiedPosition>(
        subscribe_positions(client),
        {client.client_id(), market.unified_target, market.unified_noun, market.stream_ended, std::move(conversion)},
        channel_capacity);
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [exchange =
                           market.exchange](const models::WalletPush& push) -> UnifiedConversion<UnifiedBalance> {
        co_return std::vector<UnifiedBalance>{models::to_unified_balance(push, exchange)};
    };
    return zq_core::client::ws::unify<models::WalletPush, UnifiedBalance>(
        subscribe_wallet(client),
        {client.client_id(), market.unified_target, market.unified_noun, market.stream_ended, std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
