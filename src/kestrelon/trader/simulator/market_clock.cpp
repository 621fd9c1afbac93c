/*
 * Keeps simulated time as an atomic tick count and decides from it which prices and candles count
 * as current. The clock has two modes, split by one flag that is set on the first `move_to` and
 * never cleared: before it, `candle_closed` advances time from candle starts; after it, only
 * `move_to` does. The free functions compare closing moments in the market data with that time, so
 * their answers change as the clock moves.
 */
#include "kestrelon/trader/simulator/market_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "zq_core/utils/lenient_number.h"

namespace kestrelon::trader {

MarketClock::MarketClock(UtcTime start, ShortestIntervals shortest, bool mixed_lengths)
    : moment_(start.time_since_epoch().count()), shortest_(std::move(shortest)), mixed_lengths_(mixed_lengths) {}

void MarketClock::move_to(UtcTime moment) {
    // The moment is stored before the flag, so a thread that sees `driven_` set also sees this
    // moment or a later one, not the constructor's start.
    moment_.store(moment.time_since_epoch().count(), std::memory_order_release);
    driven_.store(true, std::memory_order_release);
}

void MarketClock::set_warm_up_closes(std::unordered_map<CurrencyPair, double> closes) {
    if (driven_.load(std::memory_order_acquire)) return;  // read from now on: never written again
    warm_up_closes_ = std::move(closes);
}

UtcTime MarketClock::candle_closed(const CurrencyPair& symbol, UtcTime start) {
    if (driven_.load(std::memory_order_acquire)) return now();
    const UtcTime close = shortest_close(symbol, start);
    // Time only moves forward here: a candle closing earlier than the clock still gets its own
    // close returned, but does not pull the clock back.
    if (close > now()) moment_.store(close.time_since_epoch().count(), std::memory_order_release);
    return close;
}

UtcTime MarketClock::shortest_close(const CurrencyPair& symbol, UtcTime start) const {
    const auto shortest = shortest_.find(symbol);
    if (shortest == shortest_.end()) return start;
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(start.time_since_epoch());
    // A start before the epoch would wrap to a huge value in the unsigned cast below, so it gets
    // the plain interval length instead.
    if (millis.count() < 0) return start + zq_core::domain::interval_length(shortest->second);
    const auto close = zq_core::domain::candle_close(static_cast<std::uint64_t>(millis.count()), shortest->second);
    // Adding the difference keeps any part of `start` finer than a millisecond.
    return start + (std::chrono::milliseconds(static_cast<std::int64_t>(close)) - millis);
}

std::optional<double> MarketClock::warm_up_close(const CurrencyPair& symbol) const {
    if (!driven_.load(std::memory_order_acquire)) return std::nullopt;
    const auto found = warm_up_closes_.find(symbol);
    if (found == warm_up_closes_.end()) return std::nullopt;
    return found->second;
}

std::optional<double> known_price(const TraderState& state, const MarketClock& clock, const CurrencyPair& symbol) {
    const auto market = state.market.find(symbol);
    if (market == state.market.end()) return std::nullopt;
    if (const auto& later = market->second.later_close; later && later->closed_at <= clock.now()) return later->price;
    if (market->second.candle && market->second.closed_at <= clock.now()) return market->second.last_price;
    return clock.warm_up_close(symbol);
}

bool behind_market(const MarketData& market, const utils::DataRow& candle, const MarketClock& clock) {
    if (!clock.mixed_lengths() || !clock.driven() || !market.candle || market.closed_at > clock.now()) return false;
    const auto start = candle.find("start");
    if (start == candle.end()) return false;
    const auto millis = zq_core::utils::parse_u64_text(start->second);
    if (!millis) return false;  // not read here: taken as the market's candle, it fails there
    const auto market_start =
        std::chrono::duration_cast<std::chrono::milliseconds>(market.current_time.time_since_epoch()).count();
    if (market_start <= 0) return false;
    // One that began with the market's candle is behind it when that candle closed earlier: a finer candle, its first.
    const auto began = static_cast<std::uint64_t>(market_start);
    // With the clock at 12:05, a row begun at 12:00 is behind a market candle that began at 12:00
    // and closed at 12:01, but not one that closed at 12:05.
    return *millis < began || (*millis == began && market.closed_at < clock.now());
}

void take_later_close(MarketData& market, MarketData read, const std::vector<Trade>& trades, UtcTime now) {
    if (now <= market.closed_at || (market.later_close && now <= market.later_close->closed_at)) return;
    // What the symbol filled since the candle began came out of its volume.
    const double filled = filled_since(trades, read.current_time);
    // `read` must hold a candle, as it is dereferenced unchecked. A volume of 10 with 4 filled
    // leaves 6; with 12 filled it leaves 0.
    market.later_close =
        LaterClose{std::move(*read.candle), read.last_price, now, std::max(0.0, read.last_volume - filled)};
}

double filled_since(const std::vector<Trade>& trades, UtcTime start) {
    double filled = 0.0;
    // Runs from the newest trade and stops at the first one stamped before `start`, so the cost
    // follows the recent trades, not the whole history.
    for (auto trade = trades.rbegin(); trade != trades.rend() && trade->entry_time >= start; ++trade) {
        filled += trade->quantity;
    }
    return filled;
}

}  // namespace kestrelon::trader
