#include "ri_vevizidav/bybit/ws/private/unified_listener.h"

#include <memory>
#include <string>

#include "ri_vevizidav/bybit/models/account_conversion.h"
#include "ri_vevizidav/bybit/models/position_conversion.h"
#include "ri_vevizidav/bybit/ws/private/topic_listener.h"
#include "zq_core/client/ws/record_listeners.h"
#include "zq_core/client/ws/told_order.h"
#include "zq_core/utils/unread_records.h"

namespace ri_vevizidav::bybit::ws::private_ {

namespace {

using zq_core::client::ws::UnifiedConversion;
using zq_core::domain::UnifiedBalance;
using zq_core::domain::UnifiedPosition;

// The balances of the push's coins; a coin that did not read is said (WARN, naming it) and left out, the others
// delivered; so is a coin's balance of a push made before one told of it (the push's "creationTime"), or that one
// pushed again (`told`). A push none of whose coins is left gives nothing.
std::optional<std::vector<UnifiedBalance>> convert_wallets(const WalletPush& push, zq_core::domain::Exchange exchange,
                                                           std::string_view target, std::string_view client_id,
                                                           zq_core::client::ws::ToldOrder<UnifiedBalance>& told) {
    std::vector<UnifiedBalance> balances;
    bool left_out = false;
    for (const auto& account : push.data) {
        zq_core::utils::log_unread_records(target, client_id, "wallet coin", "coin", account.coin.unread);
        left_out = left_out || !account.coin.unread.empty();
        // One balance per coin that read, in its order.
        auto converted = models::to_unified_balance(account, exchange);
        for (std::size_t i = 0; i < converted.size(); ++i) {
            const zq_core::client::ws::RecordStamp stamp{account.account_type + "/" + account.coin[i].coin,
                                                         {push.creation_time, 0}};
            if (!told.news({target, client_id, "balance"}, stamp, converted[i])) {
                left_out = true;
                continue;
            }
            balances.push_back(std::move(converted[i]));
        }
    }
    if (balances.empty() && left_out) return std::nullopt;
    return balances;
}

// What a streamed position is of (its symbol and its leg: "BTCUSDT/0") and its stamp: its "updatedTime" and "seq".
zq_core::client::ws::RecordStamp stamp_of(const models::Position& position) {
    return {position.symbol + "/" + std::to_string(position.position_index),
            {position.updated_time.value_or(0), position.seq.value_or(0)}};
}

}  // namespace

UnifiedStream<UnifiedPosition> start_position_stream(const Client& client) {
    const auto& market = client.market();
    const auto convert = [exchange = client.exchange()](const models::Position& position,
                                                        const Client::SymbolInfoMap& symbols) {
        return models::to_unified_position(position, exchange, symbols);
    };
    // A position that does not convert is logged and left out, the push's others delivered; so is one older than
    // what was told of its position.
    return zq_core::client::ws::unify_records<UnifiedPosition>(
        client, subscribe_positions(client),
        {market.unified_position_target, "position", market.position_stream_ended, platform::log::Level::Error},
        &PositionPush::data, &models::Position::symbol, convert, channel_capacity, &stamp_of);
}

UnifiedStream<UnifiedBalance> start_wallet_stream(const Client& client) {
    const auto& market = client.market();
    auto conversion = [exchange = client.exchange(), target = market.unified_wallet_target, id = client.client_id(),
                       told = std::make_shared<zq_core::client::ws::ToldOrder<UnifiedBalance>>()](
                          const WalletPush& push) -> UnifiedConversion<UnifiedBalance> {
        co_return convert_wallets(push, exchange, target, id, *told);
    };
    return zq_core::client::ws::unify<WalletPush, UnifiedBalance>(
        subscribe_wallets(client),
        {client.client_id(), market.unified_wallet_target, market.wallet_forward_noun, market.wallet_stream_ended,
         std::move(conversion)},
        channel_capacity);
}

}  // namespace ri_vevizidav::bybit::ws::private_
