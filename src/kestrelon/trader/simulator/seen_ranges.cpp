/*
 * Remembers, for each interval coarser than the finest, one candle and the price range traded by
 * the smaller candles inside it. The constructor fixes the intervals, add moves each to the candle
 * holding the latest start and widens its range, and inside answers only for the candle held at
 * that moment, so it has to be asked before add moves on.
 */
#include "kestrelon/trader/simulator/seen_ranges.h"

#include <algorithm>

namespace kestrelon::trader {

using zq_core::domain::Interval;

SeenRanges::SeenRanges(const std::vector<Interval>& intervals) {
    const auto finest = std::min_element(intervals.begin(), intervals.end(), [](Interval a, Interval b) {
        return zq_core::domain::interval_length(a) < zq_core::domain::interval_length(b);
    });
    for (const Interval interval : intervals) {
        // Nothing shorter can lie inside the finest interval, so it gets no stretch.
        if (finest != intervals.end() && interval == *finest) continue;
        const bool known = std::any_of(stretches_.begin(), stretches_.end(),
                                       [&](const Stretch& stretch) { return stretch.interval == interval; });
        if (!known) stretches_.push_back(Stretch{interval, 0, 0, std::nullopt});
    }
}

void SeenRanges::add(std::uint64_t start, std::uint64_t close, double low, double high) {
    for (Stretch& stretch : stretches_) {
        const std::uint64_t from = zq_core::domain::candle_start(start, stretch.interval);
        // A close of 0 marks a stretch not yet placed; without that test a candle starting at 0
        // would match the initial start.
        if (from != stretch.start || !stretch.close) {
            stretch.start = from;
            stretch.close = zq_core::domain::candle_close(from, stretch.interval);
            stretch.reach.reset();
        }
        // The candle of the stretch itself, or one that reaches beyond it (grids that do not nest), adds nothing.
        if (close > stretch.close || (start == stretch.start && close == stretch.close)) continue;
        if (!stretch.reach) {
            stretch.reach = PriceReach{low, high};
        } else {
            // Lows of 99 and 98 with highs of 101 and 103 leave 98 to 103.
            stretch.reach->low = std::min(stretch.reach->low, low);
            stretch.reach->high = std::max(stretch.reach->high, high);
        }
    }
}

std::optional<PriceReach> SeenRanges::inside(std::uint64_t start, std::uint64_t close) const {
    for (const Stretch& stretch : stretches_) {
        if (stretch.start == start && stretch.close == close) return stretch.reach;
    }
    return std::nullopt;
}

}  // namespace kestrelon::trader
