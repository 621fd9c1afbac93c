#include "ri_vevizidav/bybit/ws/private/unified_listener.h"

#include <memory>
#include <string>

#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

std::vector<UnifiedBalance> convert_wallets(const WalletPush& push, zq_core::domain::Exchange exchange) {
    std::vector<UnifiedBalance> balances;
    for (const auto& account : push.data) {
        auto converted = models::to_unified_balance(account, exchange);
        balances.insert(balances.end(), std::make_move_iterator(converted.begin()),
                        std::make_move_iterator(converted.end()));
    }
    return balances;
}

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [exchange = client.exchange()](const models::Position& position,
                                                        const Client::SymbolInfoMap& symbols) {
        return models::to_unified_position(position, exchange, symbols);
    };
    // A push converts whole or not at all: its first failing position is logged and the push dropped.
    return zq_core::client::ws::unify_records<UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_position_target, "position", market.position_stream_ended, platform::log::Level::Error,
         zq_core::client::ws::UnconvertedRecord::DropsPush},
        &PositionPush::data, &models::Position::symbol, convert, channel_capacity);
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [exchange = client.exchange()](const WalletPush& push) -> UnifiedConversion<UnifiedBalance> {
        co_return convert_wallets(push, exchange);
    };
    return zq_core::client::ws::unify<WalletPush, UnifiedBalance>(
        subscribe_wallets(client),
        {client.client_id(), market.unified_wallet_target, market.wallet_forward_noun, market.wallet_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::bybit::ws::private_
