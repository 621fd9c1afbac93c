#pragma once

// A symbol's trade history together with the position it condenses to, kept up to date as trades are
// appended so that asking for the position does not fold the whole history again. A trader that runs for days (the
// exchange trader's) keeps only its latest trades (`kept_for`): what came before is in the position alone.

#include <chrono>
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kestrelon/trader/trade.h"
#include "kestrelon/trader/trade_fold.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

class TradeHistory {
public:
    using value_type = Trade;
    using const_iterator = std::vector<Trade>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    TradeHistory() = default;
    // An empty history whose positions average their entries so (Weighted by default).
    explicit TradeHistory(EntryAverage average) : average_(average) {}
    // An empty history that keeps only the trades of the last `kept_for` before its latest one, so that neither its
    // memory nor the cost of a trade grows with the trader's age: the older ones are folded into the position and
    // let go. A trade earlier than the latest takes its place in time order among those kept; one earlier than all
    // that is kept (learned more than `kept_for` after a later one) is folded as it is learned, after them.
    TradeHistory(EntryAverage average, std::chrono::nanoseconds kept_for) : average_(average), kept_for_(kept_for) {}
    TradeHistory(std::vector<Trade> trades);  // NOLINT: a history is built from a list of trades
    TradeHistory(std::initializer_list<Trade> trades);

    // Read access as to the underlying list, in the order the trades were appended (with `kept_for`: the trades kept,
    // in the order they are folded).
    const std::vector<Trade>& trades() const noexcept { return trades_; }
    operator const std::vector<Trade>&() const noexcept { return trades_; }  // NOLINT
    const_iterator begin() const noexcept { return trades_.begin(); }
    const_iterator end() const noexcept { return trades_.end(); }
    std::size_t size() const noexcept { return trades_.size(); }
    bool empty() const noexcept { return trades_.empty(); }
    const Trade& front() const { return trades_.front(); }
    const Trade& back() const { return trades_.back(); }
    const Trade& operator[](std::size_t index) const { return trades_[index]; }

    void push_back(const Trade& trade);
    void clear() noexcept;
    // The trades, handed over: the history is left empty.
    std::vector<Trade> take() noexcept;

    // Exactly what condense_trades(trades(), hedge) gives, in O(1): hedge-mode records are stamped with the wall
    // clock at this call, and a history whose fold fails gives the same error at this call. Appending a trade in
    // time order costs O(1); one earlier than the latest folds the history again (with `kept_for`: the trades kept
    // from a little before its place on; what condense_trades gives of every trade booked, in the order folded).
    std::expected<std::optional<std::vector<Trade>>, GeneralError> condensed(bool hedge) const;
    // Exactly what position_from_trades(trades(), hedge) gives.
    std::expected<Position, GeneralError> position(bool hedge) const;
    EntryAverage average() const noexcept { return average_; }

    friend bool operator==(const TradeHistory& a, const TradeHistory& b) { return a.trades_ == b.trades_; }
    friend bool operator==(const TradeHistory& a, const std::vector<Trade>& b) { return a.trades_ == b; }

private:
    using Leg = fold::Leg;
    // The fold of the history in time order, for both position modes, up to the first failure of each.
    struct Fold {
        Leg net;
        OrderSide net_side = OrderSide::Buy;
        UtcTime latest{};
        std::optional<GeneralError> one_way_error;
        Leg long_leg;
        Leg short_leg;
        std::optional<GeneralError> hedge_error;

        void add(const Trade& trade, EntryAverage average);
    };

    void refold();
    // With `kept_for`: `trade` in its place among the trades kept, and the first trades let go once they are older
    // than what is kept.
    void place(const Trade& trade);
    // The fold from the mark of `chunk` on, the marks after it made anew.
    void refold_from(std::size_t chunk);

    // How many kept trades a mark of the fold stands before (with `kept_for`).
    static constexpr std::size_t kMarkEvery = 64;

    std::vector<Trade> trades_;
    EntryAverage average_ = EntryAverage::Weighted;
    Fold fold_;  // always the fold of trades_ in stable time order (with `kept_for`: of every trade booked)
    std::size_t booked_ = 0;  // the trades appended since the history was empty
    // With `kept_for`: the time each kept trade is folded at (its own, or when it was learned), in order; the fold
    // before every kMarkEvery-th kept trade (the first one's: what was let go of, folded).
    std::optional<std::chrono::nanoseconds> kept_for_;
    std::vector<UtcTime> folded_at_;
    std::vector<Fold> marks_;
};

}  // namespace kestrelon::trader

// The same debug form as the list of trades.
template <>
struct platform::text::Debug<kestrelon::trader::TradeHistory> {
    static void write(std::string& out, const kestrelon::trader::TradeHistory& history) {
        write_debug(out, history.trades());
    }
};
