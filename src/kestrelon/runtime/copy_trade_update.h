#pragma once

// What the copy-trading followers report to the leading strategy: one of their trades, or their equity and
// available balance. Published by the copy-trading server, handed to the strategy's `on_copy_trade_update`.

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

}  // namespace copy_trade

using CopyTradeUpdate = std::variant<copy_trade::Trade, copy_trade::MarketUpdate>;

}  // namespace kestrelon::runtime

// Trade { user_id: "u", copy_trade_id: "c", data: Trade { .. } } /
// MarketUpdate { user_id: "u", copy_trade_id: "c", data: (ValueWithTime { .. }, ValueWithTime { .. }) }
template <>
struct platform::text::Debug<kestrelon::runtime::CopyTradeUpdate> {
    static void write(std::string& out, const kestrelon::runtime::CopyTradeUpdate& update) {
        std::visit(
            [&](const auto& u) {
                using T = std::remove_cvref_t<decltype(u)>;
                const char* name = std::is_same_v<T, kestrelon::runtime::copy_trade::Trade> ? "Trade" : "MarketUpdate";
                DebugStruct(out, name)
                    .field("user_id", u.user_id)
                    .field("copy_trade_id", u.copy_trade_id)
                    .field("data", u.data)
                    .finish();
            },
            update);
    }
};
