/*
 * Keeps one simulated time, which closing candles push forward until the first move_to; from then
 * on candle_closed just reports it. The driven flag marks that switch: before it the warm-up
 * closes can be set but are not given out, after it they are given out and no longer replaced.
 */
#include "kestrelon/trader/market_clock.h"

#include <utility>

namespace kestrelon::trader {

MarketClock::MarketClock(UtcTime start, CandleLengths lengths)
    : moment_(start.time_since_epoch().count()), lengths_(std::move(lengths)) {}

void MarketClock::move_to(UtcTime moment) {
    moment_.store(moment.time_since_epoch().count(), std::memory_order_release);
    // Stored after the moment, so a thread that sees the flag set also sees this moment and the
    // closes set earlier.
    driven_.store(true, std::memory_order_release);
}

void MarketClock::set_warm_up_closes(std::unordered_map<CurrencyPair, double> closes) {
    if (driven_.load(std::memory_order_acquire)) return;  // read from now on: never written again
    warm_up_closes_ = std::move(closes);
}

UtcTime MarketClock::candle_closed(const CurrencyPair& symbol, UtcTime start) {
    if (driven_.load(std::memory_order_acquire)) return now();
    const auto length = lengths_.find(symbol);
    const UtcTime close = length == lengths_.end() ? start : start + length->second;
    // Time never runs back here: with one-hour candles and the clock at 11:00, a candle starting
    // at 09:00 returns 10:00 and leaves the clock alone.
    if (close > now()) moment_.store(close.time_since_epoch().count(), std::memory_order_release);
    return close;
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
    // A candle stamped to close after the clock's time is not known yet, so the warm-up close
    // stands in for its price.
    if (market->second.candle && market->second.closed_at <= clock.now()) return market->second.last_price;
    return clock.warm_up_close(symbol);
}

}  // namespace kestrelon::trader
