#pragma once

// The time of a backtest's market, shared by the replay that moves it and the local trader that reads it.
//
// The replay moves the clock to each moment before anything of that moment happens: the rows that close at it (a
// candle at its close, a data row at its start) are fed to the trader and handled at it. The trader stamps every
// order with the moment it was placed at, and acts with it only on candles that begin at or after that moment;
// it stamps every candle with the moment it closed at, so that a market order fills at once only at a close of
// the moment it was placed at. A trader that no replay drives (fed candle by candle, as tests and benchmarks do)
// keeps time by its candles: each closes at the close of a candle of its symbol's shortest interval from its start.
//
// The clock also holds the warm-up's last close of each symbol, the price known of a symbol before its first
// candle of a pass (see `known_price`).
//
// The replay writes from its thread while the trader reads on whoever holds it; the moment is atomic, and the
// warm-up closes are written once, before the clock first moves, and read only once it has.

#include <atomic>
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kestrelon/trader/trader_state.h"
#include "platform/text/datetime.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::trader {

class MarketClock {
public:
    using ShortestIntervals = std::unordered_map<CurrencyPair, zq_core::domain::Interval>;

    // `start`: the moment before the first candle; `shortest`: each symbol's shortest candle interval, by which a
    // trader no replay drives takes its candles to close; `mixed_lengths`: some symbol has candles of two intervals
    // (only then can a replayed candle be behind its symbol's market, `behind_market`).
    MarketClock(UtcTime start, ShortestIntervals shortest, bool mixed_lengths = false);

    // The replay: the rows handled from now on are those of `moment`. From its first call the clock follows the
    // replay alone.
    void move_to(UtcTime moment);
    // The replay, before it first moves the clock: the last close each symbol's warm-up holds.
    void set_warm_up_closes(std::unordered_map<CurrencyPair, double> closes);

    // The moment now: what an order placed now is stamped with.
    UtcTime now() const { return UtcTime(UtcTime::duration(moment_.load(std::memory_order_acquire))); }
    // The trader was fed a candle of `symbol` that starts at `start`: the moment it closed at. With a replay the
    // replay's moment; else `shortest_close`, which the clock then reaches.
    UtcTime candle_closed(const CurrencyPair& symbol, UtcTime start);
    // When a candle of the symbol's shortest interval that starts at `start` closes (a month's at the start of the
    // next calendar month; `start` itself for a symbol the clock does not know): the moment a reader of the records
    // takes a fill stamped with that start to have happened at, unless the fill says otherwise.
    UtcTime shortest_close(const CurrencyPair& symbol, UtcTime start) const;
    // The last close of the symbol's warm-up; none without one, or before the replay first moved the clock.
    std::optional<double> warm_up_close(const CurrencyPair& symbol) const;
    // Whether a replay moves the clock (from its first `move_to` on).
    bool driven() const { return driven_.load(std::memory_order_acquire); }
    // Whether some symbol has candles of two intervals.
    bool mixed_lengths() const { return mixed_lengths_; }

private:
    std::atomic<UtcTime::rep> moment_;
    std::atomic<bool> driven_{false};
    const ShortestIntervals shortest_;
    const bool mixed_lengths_;
    std::unordered_map<CurrencyPair, double> warm_up_closes_;
};

// The latest close known of a symbol the trader trades, at the clock's moment: the close of its candle that closed
// last (its last candle's, or a later close of a coarser candle, trader/market.h), unless that candle closed after the
// moment (the replay started another pass) or the symbol has none yet; then the last close of its warm-up. None
// when neither is known.
std::optional<double> known_price(const TraderState& state, const MarketClock& clock, const CurrencyPair& symbol);

// Whether `candle` of a replay is behind the symbol's market: it began before the candle the market has, a candle of
// this pass, or with it when that candle closed earlier (a finer candle, the first of its range). Its range was
// traded through by the market's candles in part: taken as the market's candle, it would fill resting orders on
// volume counted twice, at prices from before they were placed, and move the market back in time. A trader that no
// replay drives takes every candle as its market's; so does a replay whose symbols each have candles of one interval,
// which come in the order they begin within a pass (asked before anything else: the check is on every candle's path).
bool behind_market(const MarketData& market, const utils::DataRow& candle, const MarketClock& clock);

// Takes a candle that is behind the market at the moment `now` it closed at (`read`, its snapshot: MarketData::
// from_candle): its close becomes the market's later close when it closed after the market's candle and after any
// later close it has (one that closed with them adds nothing), its volume less what the symbol's fills since its
// start took (`filled_since`).
void take_later_close(MarketData& market, MarketData read, const std::vector<Trade>& trades, UtcTime now);

// What the symbol's fills stamped from `start` on (`trades`, its trades in the order they were booked) took of its
// candles' volume: each fill is stamped with the start of the candle it filled on, which only moves forward.
double filled_since(const std::vector<Trade>& trades, UtcTime start);

}  // namespace kestrelon::trader
