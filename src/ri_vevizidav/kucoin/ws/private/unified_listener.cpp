#include "ri_vevizidav/kucoin/ws/private/unified_listener.h"

#include <memory>
#include <span>
#include <string>

#include "ri_vevizidav/kucoin/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"
#include "zq_core/client/ws/told_order.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::client::ws::RecordStamp;
using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

// What a position push is of (its contract) and its stamp ("currentTimestamp").
RecordStamp stamp_of(const models::PositionData& position) {
    return {position.symbol, {position.current_timestamp, 0}};
}

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [&market](const models::PositionData& position, const Client::SymbolInfoMap& symbols) {
        return models::to_unified_position(position, market.exchange, symbols, market.position_size);
    };
    // A push carries one position; one older than what was told of its contract is left out.
    const auto position = [](const models::PositionPush& push) { return std::span(&push.data, 1); };
    return zq_core::client::ws::unify_records<UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_target, "position", market.stream_ended, platform::log::Level::Warn}, position,
        &models::PositionData::symbol, convert, channel_capacity, &stamp_of);
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    const auto& market = client.market();
    // A balance change older than what was told of its coin (its "time"), or that one pushed again, is left out.
    auto conversion = [&market, id = client.client_id(),
                       told = std::make_shared<zq_core::client::ws::ToldOrder<UnifiedBalance>>()](
                          const models::WalletPush& push) -> UnifiedConversion<UnifiedBalance> {
        UnifiedBalance balance = models::to_unified_balance(push, market.exchange);
        if (!told->news({market.unified_target, id, "balance"}, {push.data.currency, {push.data.timestamp, 0}},
                        balance)) {
            co_return std::nullopt;
        }
        co_return std::vector<UnifiedBalance>{std::move(balance)};
    };
    return zq_core::client::ws::unify<models::WalletPush, UnifiedBalance>(
        subscribe_wallet(client),
        {client.client_id(), market.unified_target, market.unified_noun, market.stream_ended, std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::kucoin::ws::private_
