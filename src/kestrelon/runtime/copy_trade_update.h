#pragma once

// What the copy-trading followers report to the leading strategy: one of their trades, their equity and available
// balance, or their stop at their drawdown (its closing fills follow as trades). Published by the copy-trading
// server, handed to the strategy's `on_copy_trade_update`.

#include <string>
#include <utility>
#include <variant>

#include "kestrelon/records/trade.h"
#include "kestrelon/statistics/value_with_time.h"
#include "platform/text/debug.h"

namespace kestrelon::runtime {

namespace copy_trade {

struct Trade {
    std::string user_id;
    std::string copy_trade_id;
    records::Trade data;
};

struct MarketUpdate {
    std::string user_id;
    std::string copy_trade_id;
    std::pair<statistics::ValueWithTime, statistics::ValueWithTime> data;  // equity, available balance
};

// The follower was stopped: its drawdown (a fraction of its peak equity) had reached its stop loss, at that time.
struct Stopped {
    std::string user_id;
    std::string copy_trade_id;
    statistics::ValueWithTime data;
};

}  // namespace copy_trade

using CopyTradeUpdate = std::variant<copy_trade::Trade, copy_trade::MarketUpdate, copy_trade::Stopped>;

// "Trade", "MarketUpdate" or "Stopped".
inline const char* kind_name(const CopyTradeUpdate& update) {
    constexpr const char* names[] = {"Trade", "MarketUpdate", "Stopped"};
    return names[update.index()];
}

}  // namespace kestrelon::runtime

// Trade { user_id: "u", copy_trade_id: "c", data: Trade { .. } } /
// MarketUpdate { user_id: "u", copy_trade_id: "c", data: (ValueWithTime { .. }, ValueWithTime { .. }) } /
// Stopped { user_id: "u", copy_trade_id: "c", data: ValueWithTime { .. } }
template <>
struct platform::text::Debug<kestrelon::runtime::CopyTradeUpdate> {
    static void write(std::string& out, const kestrelon::runtime::CopyTradeUpdate& update) {
        std::visit(
            [&](const auto& u) {
                DebugStruct(out, kestrelon::runtime::kind_name(update))
                    .field("user_id", u.user_id)
                    .field("copy_trade_id", u.copy_trade_id)
                    .field("data", u.data)
                    .finish();
            },
            update);
    }
};
