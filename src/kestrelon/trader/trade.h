#pragma once

// The positions a trader condenses from the trades it executed, and the profit of a position leg.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/records/trade.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::trader {

using platform::text::UtcTime;
using records::Trade;
using records::TradeType;
using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;

struct PositionData {
    double quantity = 0.0;
    double avg_price = 0.0;

    friend bool operator==(const PositionData&, const PositionData&) = default;
};

// A symbol's long and short legs; in one-way mode only the leg of the net side is set.
struct Position {
    PositionData long_;
    PositionData short_;

    friend bool operator==(const Position&, const Position&) = default;
};

// The position a history condenses to: nothing for an empty history; in one-way mode one record, the net
// position (side of the net exposure, its size, its average entry price, the time of the latest trade); in
// hedge mode two records, the long leg (Buy) then the short leg (Sell). Averaging and netting run in exact
// decimal arithmetic. Fails, changing nothing, for a quantity or price that has no decimal form (NaN, an
// infinity, a magnitude of about 7.9e28 or more). `hedge` is the run's position mode. A full fold of the
// history: a trader's own histories (TradeHistory) keep the result up to date as trades are appended.
std::expected<std::optional<std::vector<Trade>>, GeneralError> condense_trades(std::vector<Trade> trades, bool hedge);

// The profit of a position leg valued at the exit price.
double calculate_pnl(double entry_price, double entry_quantity, double exit_price, double exit_quantity,
                     double fee_rate, OrderSide side);

// The position of a condensed history (see condense_trades) in the position mode `hedge`.
std::expected<Position, GeneralError> position_from_trades(const std::vector<Trade>& trades, bool hedge);

}  // namespace kestrelon::trader

template <>
struct platform::text::Debug<kestrelon::trader::PositionData> {
    static void write(std::string& out, const kestrelon::trader::PositionData& p) {
        DebugStruct(out, "PositionData").field("quantity", p.quantity).field("avg_price", p.avg_price).finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::Position> {
    static void write(std::string& out, const kestrelon::trader::Position& p) {
        DebugStruct(out, "Position").field("long", p.long_).field("short", p.short_).finish();
    }
};
