#pragma once

// The latest market snapshot of one symbol, read from its last closed candle.

#include <expected>
#include <optional>
#include <string>

#include "kestrelon/utils/data_row.h"
#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::trader {

// The close of a candle that is not the market's candle: a coarser candle of the symbol that began before the candle
// the market has (finer candles traded through part of its range already) and closed after it, as a month closes
// between two weekly closes. Until the market's next candle it is the symbol's latest close: the price known, and
// what a market order placed at its moment fills at. No order resting from before acts on it.
struct LaterClose {
    utils::DataRow candle;
    double price = 0.0;
    platform::text::UtcTime closed_at{};
    // What it traded that no fill on the symbol's candles since its start has taken.
    double volume_left = 0.0;

    friend bool operator==(const LaterClose&, const LaterClose&) = default;
};

struct MarketData {
    std::optional<utils::DataRow> candle;    // the row the snapshot was read from; none before the first candle
    double last_price = 0.0;                 // the row's close
    double last_volume = 0.0;                // the row's volume
    platform::text::UtcTime current_time{};  // the row's start: the symbol's simulated clock
    // The moment the candle closed at: its start until the trader that reads it says otherwise (the local trader
    // stamps each candle with its replay's moment, trader/simulator/market_clock.h).
    platform::text::UtcTime closed_at{};
    // What the candle traded that no fill has taken yet: the fills of one candle add up to at most its volume.
    double volume_left = 0.0;
    // A coarser candle's close that came after the candle's; none until one does.
    std::optional<LaterClose> later_close;

    // The snapshot of a candle row: "start" (milliseconds since the Unix epoch) is the time (and the moment it
    // closed at), "close" the last price and "volume" the last volume, all of it left to fill; the row is kept
    // whole. Fails with "Failed to parse start time from
    // candle data" without "start", with the number reader's text for a value that is no number, with
    // "update can only have candle data" without "close" or "volume", and with "Received non-finite candle
    // data" for a close or volume that is NaN or infinite.
    static std::expected<MarketData, zq_core::domain::GeneralError> from_candle(utils::DataRow row);

    friend bool operator==(const MarketData&, const MarketData&) = default;
};

}  // namespace kestrelon::trader

template <>
struct platform::text::Debug<kestrelon::trader::LaterClose> {
    static void write(std::string& out, const kestrelon::trader::LaterClose& c) {
        DebugStruct(out, "LaterClose")
            .field("candle", c.candle)
            .field("price", c.price)
            .field("closed_at", c.closed_at)
            .field("volume_left", c.volume_left)
            .finish();
    }
};

template <>
struct platform::text::Debug<kestrelon::trader::MarketData> {
    static void write(std::string& out, const kestrelon::trader::MarketData& m) {
        DebugStruct(out, "MarketData")
            .field("candle", m.candle)
            .field("last_price", m.last_price)
            .field("last_volume", m.last_volume)
            .field("current_time", m.current_time)
            .field("closed_at", m.closed_at)
            .field("volume_left", m.volume_left)
            .field("later_close", m.later_close)
            .finish();
    }
};
