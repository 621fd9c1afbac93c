#pragma once

// The trades a trader executed and the positions condensed from them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::trader {

using platform::text::UtcTime;
using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;

enum class TradeType : std::uint8_t { Open = 0, Close = 1 };

// One executed trade.
struct Trade {
    double quantity = 0.0;  // base-currency units
    OrderSide side = OrderSide::Buy;
    double entry_price = 0.0;  // execution price
    UtcTime entry_time{};
    TradeType trade_type = TradeType::Open;  // Open adds to a position, Close reduces one

    friend bool operator==(const Trade&, const Trade&) = default;
};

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

// Milliseconds since the Unix epoch of an instant, rounded toward the past.
std::int64_t unix_millis(UtcTime time);

// JSON codec writing an instant as its milliseconds since the Unix epoch in decimal digits, quoted ("1500").
struct MillisText {
    static void write(platform::json::Output& out, const UtcTime& time);
};

}  // namespace kestrelon::trader

template <>
struct platform::json::Describe<kestrelon::trader::TradeType> {
    using E = kestrelon::trader::TradeType;
    static constexpr auto description =
        json::enumeration<E>("TradeType", json::variant(E::Open, "Open"), json::variant(E::Close, "Close"));
};

// Written into "performance.json" as {"quantity":1.0,"side":"Buy","price":100.0,"time":"1500"}; the trade
// type is not written.
template <>
struct platform::json::Describe<kestrelon::trader::Trade> {
    using T = kestrelon::trader::Trade;
    static constexpr auto description =
        json::record<T>("Trade", json::field(&T::quantity, "quantity"), json::field(&T::side, "side"),
                        json::field(&T::entry_price, "entry_price", "price"),
                        json::field(&T::entry_time, "entry_time", "time").with<kestrelon::trader::MillisText>(),
                        json::field(&T::trade_type, "trade_type").skip_write().skip_read());
};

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
