#pragma once

// The account-update event of the futures user-data streams (USD-M and COIN-M): the changed balances and the
// changed positions. Read only. Each field is read under its long key or under the stream's short key ("a" is
// the body in the event and the asset in a balance); every field is required, and the decimal fields come as text.
// The positions are read one by one: one that does not read is set aside (`positions.unread`), the others are kept.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

struct EventBalance {
    std::string asset;
    double wallet_balance = 0.0;
    double cross_wallet_balance = 0.0;
    double balance_change = 0.0;
};

struct EventPosition {
    std::string symbol;
    double position_amount = 0.0;
    double entry_price = 0.0;
    double accumulated_realized = 0.0;
    double unrealized_pnl = 0.0;
    std::string margin_type;
    double isolated_wallet = 0.0;
    EventPositionSide position_side = EventPositionSide::Both;
};

struct AccountUpdateDataEvent {
    std::string reason;
    std::vector<EventBalance> balances;
    platform::json::PartialList<EventPosition> positions;
};

// The event name is kept as sent and compared with nothing.
struct AccountUpdateEvent {
    std::string event_type;
    std::uint64_t event_time = 0;  // ms since the epoch
    AccountUpdateDataEvent data;
};

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::EventBalance> {
    using T = ri_vevizidav::binance::models::EventBalance;
    using FromStr = zq_core::utils::FromStr;
    static constexpr auto description =
        json::record<T>("EventBalance", json::field(&T::asset, "asset").alias("a"),
                        json::field(&T::wallet_balance, "walletBalance").alias("wb").with<FromStr>(),
                        json::field(&T::cross_wallet_balance, "crossWalletBalance").alias("cw").with<FromStr>(),
                        json::field(&T::balance_change, "balanceChange").alias("bc").with<FromStr>());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::EventPosition> {
    using T = ri_vevizidav::binance::models::EventPosition;
    using FromStr = zq_core::utils::FromStr;
    static constexpr auto description = json::record<T>(
        "EventPosition", json::field(&T::symbol, "symbol").alias("s"),
        json::field(&T::position_amount, "position_amount", "positionAmount").alias("pa").with<FromStr>(),
        json::field(&T::entry_price, "entry_price", "entryPrice").alias("ep").with<FromStr>(),
        json::field(&T::accumulated_realized, "accumulated_realized", "accumulatedRealized")
            .alias("cr")
            .with<FromStr>(),
        json::field(&T::unrealized_pnl, "unrealized_pnl", "unrealizedPnl").alias("up").with<FromStr>(),
        json::field(&T::margin_type, "margin_type", "marginType").alias("mt"),
        json::field(&T::isolated_wallet, "isolated_wallet", "isolatedWallet").alias("iw").with<FromStr>(),
        json::field(&T::position_side, "position_side", "positionSide").alias("ps"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::AccountUpdateDataEvent> {
    using T = ri_vevizidav::binance::models::AccountUpdateDataEvent;
    static constexpr auto description = json::record<T>(
        "AccountUpdateDataEvent", json::field(&T::reason, "reason").alias("m"),
        json::field(&T::balances, "balances").alias("B"), json::field(&T::positions, "positions").alias("P"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::AccountUpdateEvent> {
    using T = ri_vevizidav::binance::models::AccountUpdateEvent;
    static constexpr auto description =
        json::record<T>("AccountUpdateEvent", json::field(&T::event_type, "eventType").alias("e"),
                        json::field(&T::event_time, "eventTime").alias("E"), json::field(&T::data, "data").alias("a"));
};
