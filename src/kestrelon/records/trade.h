#pragma once

// One trade a trader executed, as the trader publishes it, the strategies receive it and "performance.json"
// records it. A record only: what traders compute from trades (positions, profits) is kestrelon/trader/trade.h.

#include <cstdint>
#include <optional>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/order_vocabulary.h"

namespace kestrelon::records {

enum class TradeType : std::uint8_t { Open = 0, Close = 1 };

struct Trade {
    double quantity = 0.0;  // base-currency units
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    double entry_price = 0.0;  // execution price
    platform::text::UtcTime entry_time{};
    TradeType trade_type = TradeType::Open;  // Open adds to a position, Close reduces one (and may open the rest)
    // When a backtest's fill happened, where that is not the close of a candle of the symbol's shortest interval from
    // `entry_time` (the start of the candle it is stamped with): a fill at a coarser candle's later close (stamped with
    // the symbol's latest finer candle, so that its trades stay in the order they happened), or on a coarser candle
    // that stands in for finer ones the history lacks (at that candle's close). None for any other fill.
    std::optional<platform::text::UtcTime> filled_at;

    friend bool operator==(const Trade&, const Trade&) = default;
};

// Milliseconds since the Unix epoch of an instant, rounded toward the past.
std::int64_t unix_millis(platform::text::UtcTime time);

// JSON codec writing an instant as its milliseconds since the Unix epoch in decimal digits, quoted ("1500").
struct MillisText {
    static void write(platform::json::Output& out, const platform::text::UtcTime& time);
    static void write(platform::json::Output& out, const std::optional<platform::text::UtcTime>& time);
};

}  // namespace kestrelon::records

template <>
struct platform::json::Describe<kestrelon::records::TradeType> {
    using E = kestrelon::records::TradeType;
    static constexpr auto description =
        json::enumeration<E>("TradeType", json::variant(E::Open, "Open"), json::variant(E::Close, "Close"));
};

// Written into "performance.json" as {"quantity":1.0,"side":"Buy","price":100.0,"time":"1500","trade_type":"Open"};
// the trade type tells which leg a hedge-mode fill belongs to (files written before it was have none). A fill that
// happened at another moment than its "time" plus the symbol's shortest interval adds "filled_at", that moment
// ("3600000").
template <>
struct platform::json::Describe<kestrelon::records::Trade> {
    using T = kestrelon::records::Trade;
    static constexpr auto description =
        json::record<T>("Trade", json::field(&T::quantity, "quantity"), json::field(&T::side, "side"),
                        json::field(&T::entry_price, "entry_price", "price"),
                        json::field(&T::entry_time, "entry_time", "time").with<kestrelon::records::MillisText>(),
                        json::field(&T::trade_type, "trade_type").defaulted(),
                        json::field(&T::filled_at, "filled_at").with<kestrelon::records::MillisText>().skip_if_none());
};
