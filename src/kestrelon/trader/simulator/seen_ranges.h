#pragma once

// What the candles of a symbol that reached the trader traded inside each candle of its coarser intervals: the
// lowest low and the highest high of those that lie inside it. A coarser candle that closes after finer candles of
// its range reached the trader is not its market's candle (market_clock.h, `behind_market`): the finer ones acted on
// the orders for the part of its range they reached, and the part they did not reach (the minutes a series lacks)
// is what it brings to the orders resting from before it began (order_execution.h, `handle_unseen_part`).

#include <cstdint>
#include <optional>
#include <vector>

#include "zq_core/domain/interval.h"

namespace kestrelon::trader {

// The lowest low and the highest high some candles traded.
struct PriceReach {
    double low = 0.0;
    double high = 0.0;
};

class SeenRanges {
public:
    // `intervals`: the symbol's candle intervals; a candle of each but the finest may come after finer ones.
    explicit SeenRanges(const std::vector<zq_core::domain::Interval>& intervals);

    // A candle from `start` to `close` (milliseconds since the Unix epoch) that traded from `low` to `high` reached
    // the trader: it counts for each coarser candle it lies inside.
    void add(std::uint64_t start, std::uint64_t close, double low, double high);
    // What the candles that lie inside the candle from `start` to `close` traded; none when none of them reached the
    // trader, or no interval of the symbol has such a candle.
    std::optional<PriceReach> inside(std::uint64_t start, std::uint64_t close) const;

private:
    // The candle of one interval the latest candles lie in, and what those inside it traded.
    struct Stretch {
        zq_core::domain::Interval interval;
        std::uint64_t start = 0;
        std::uint64_t close = 0;
        std::optional<PriceReach> reach;
    };
    std::vector<Stretch> stretches_;
};

}  // namespace kestrelon::trader
