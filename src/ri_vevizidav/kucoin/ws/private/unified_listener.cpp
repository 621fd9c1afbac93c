#include "ri_vevizidav/kucoin/ws/private/unified_listener.h"

#include <memory>
#include <span>
#include <string>

#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [&market](const models::PositionData& position, const Client::SymbolInfoMap& symbols) {
        return models::to_unified_position(position, market.exchange, symbols, market.position_size);
    };
    // A push carries one position.
    const auto position = [](const models::PositionPush& push) { return std::span(&push.data, 1); };
    return zq_core::client::ws::unify_records<UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_target, "position", market.stream_ended, platform::log::Level::Warn}, position,
        &models::PositionData::symbol, convert, channel_capacity);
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
