#pragma once

// A symbol's trade history together with the position it condenses to, kept up to date as trades are
// appended so that asking for the position does not fold the whole history again.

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
    TradeHistory(std::vector<Trade> trades);  // NOLINT: a history is built from a list of trades
    TradeHistory(std::initializer_list<Trade> trades);

    // Read access as to the underlying list, in the order the trades were appended.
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
    // time order costs O(1); one earlier than the latest folds the history again.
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

    std::vector<Trade> trades_;
    EntryAverage average_ = EntryAverage::Weighted;
    Fold fold_;  // always the fold of trades_ in stable time order
};

}  // namespace kestrelon::trader

// The same debug form as the list of trades.
template <>
struct platform::text::Debug<kestrelon::trader::TradeHistory> {
    static void write(std::string& out, const kestrelon::trader::TradeHistory& history) {
        write_debug(out, history.trades());
    }
};
