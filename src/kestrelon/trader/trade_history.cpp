#include "kestrelon/trader/trade_history.h"

#include <algorithm>
#include <chrono>

namespace kestrelon::trader {

TradeHistory::TradeHistory(std::vector<Trade> trades) : trades_(std::move(trades)), booked_(trades_.size()) {
    refold();
}

TradeHistory::TradeHistory(std::initializer_list<Trade> trades) : trades_(trades), booked_(trades_.size()) { refold(); }

void TradeHistory::push_back(const Trade& trade) {
    ++booked_;
    if (kept_for_) {
        place(trade);
        return;
    }
    // A trade no earlier than every other one goes last in the stable time order, so the fold simply goes on;
    // an earlier one changes the order, and the history is folded again.
    const bool in_order = trades_.empty() || !(trade.entry_time < fold_.latest);
    trades_.push_back(trade);
    if (in_order) {
        fold_.add(trade, average_);
    } else {
        refold();
    }
}

void TradeHistory::place(const Trade& trade) {
    UtcTime at = trade.entry_time;
    // Earlier than every trade kept: its place is among those let go of, so it is folded as it is learned.
    if (!folded_at_.empty() && at < folded_at_.back() && folded_at_.back() - at > *kept_for_) at = folded_at_.back();
    if (folded_at_.empty() || !(at < folded_at_.back())) {
        if (trades_.size() % kMarkEvery == 0) marks_.push_back(fold_);
        trades_.push_back(trade);
        folded_at_.push_back(at);
        fold_.add(trade, average_);
    } else {
        const auto index =
            static_cast<std::size_t>(std::upper_bound(folded_at_.begin(), folded_at_.end(), at) - folded_at_.begin());
        trades_.insert(trades_.begin() + static_cast<std::ptrdiff_t>(index), trade);
        folded_at_.insert(folded_at_.begin() + static_cast<std::ptrdiff_t>(index), at);
        refold_from(index / kMarkEvery);
    }
    // The first trades kept go, a mark's worth at a time, once all of them are older than what is kept: the next
    // mark holds what they folded to.
    while (trades_.size() > kMarkEvery && folded_at_.back() - folded_at_[kMarkEvery - 1] > *kept_for_) {
        const auto chunk = static_cast<std::ptrdiff_t>(kMarkEvery);
        trades_.erase(trades_.begin(), trades_.begin() + chunk);
        folded_at_.erase(folded_at_.begin(), folded_at_.begin() + chunk);
        marks_.erase(marks_.begin());
    }
}

void TradeHistory::refold_from(std::size_t chunk) {
    Fold fold = marks_[chunk];
    marks_.resize(chunk);
    for (std::size_t i = chunk * kMarkEvery; i < trades_.size(); ++i) {
        if (i % kMarkEvery == 0) marks_.push_back(fold);
        fold.add(trades_[i], average_);
    }
    fold_ = std::move(fold);
}

void TradeHistory::clear() noexcept {
    trades_.clear();
    fold_ = Fold{};
    booked_ = 0;
    folded_at_.clear();
    marks_.clear();
}

std::vector<Trade> TradeHistory::take() noexcept {
    std::vector<Trade> trades = std::move(trades_);
    clear();
    return trades;
}

// One trade more, in both position modes: one net position (a trade against it reduces it, and beyond it
// flips it at the trade's price) and separate long and short legs (closes reduce a leg, never below flat).
// Each mode stops at its first failure, which its condensed form then reports.
void TradeHistory::Fold::add(const Trade& trade, EntryAverage average) {
    latest = std::max(latest, trade.entry_time);
    if (one_way_error && hedge_error) return;
    auto quantity = fold::decimal(trade.quantity);
    std::expected<zq_core::utils::Decimal, GeneralError> price = zq_core::utils::Decimal{};
    if (quantity) price = fold::decimal(trade.entry_price);
    if (!quantity || !price) {
        const GeneralError& error = !quantity ? quantity.error() : price.error();
        if (!one_way_error) one_way_error = error;
        if (!hedge_error) hedge_error = error;
        return;
    }

    if (!one_way_error) {
        if (trade.side == net_side) {
            if (auto added = fold::add_to(net, *quantity, *price, average); !added) one_way_error = added.error();
        } else if (auto rest = net.quantity.checked_sub(*quantity); !rest) {
            one_way_error = fold::failure(rest.error());
        } else if (rest->is_sign_negative() && !rest->is_zero()) {
            net.quantity = -*rest;
            net_side = trade.side;
            net.price = *price;
        } else if (rest->is_zero()) {
            net = Leg{};  // closed: no price of a position that is gone
        } else {
            net.quantity = *rest;
        }
    }

    if (!hedge_error) {
        const bool buy = trade.side == OrderSide::Buy;
        if (trade.trade_type == TradeType::Open) {
            if (auto added = fold::add_to(buy ? long_leg : short_leg, *quantity, *price, average); !added) {
                hedge_error = added.error();
            }
        } else {
            Leg& closed = buy ? short_leg : long_leg;
            if (auto rest = closed.quantity.checked_sub(*quantity); !rest) {
                hedge_error = fold::failure(rest.error());
            } else if (rest->is_sign_negative() || rest->is_zero()) {
                closed = Leg{};  // flat: no price of a leg that is gone
            } else {
                closed.quantity = *rest;
            }
        }
    }
}

void TradeHistory::refold() {
    std::vector<Trade> sorted = trades_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Trade& a, const Trade& b) { return a.entry_time < b.entry_time; });
    fold_ = Fold{};
    for (const Trade& trade : sorted) fold_.add(trade, average_);
}

std::expected<std::optional<std::vector<Trade>>, GeneralError> TradeHistory::condensed(bool hedge) const {
    if (booked_ == 0) return std::optional<std::vector<Trade>>{};
    const UtcTime now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());

    if (booked_ == 1) {
        const Trade& only = trades_.front();
        if (!hedge) return std::optional(std::vector<Trade>{only});
        if (only.side == OrderSide::Buy) {
            return std::optional(std::vector<Trade>{only, fold::zero_record(OrderSide::Sell, now)});
        }
        return std::optional(std::vector<Trade>{fold::zero_record(OrderSide::Buy, now), only});
    }

    if (!hedge) {
        if (fold_.one_way_error) return std::unexpected(*fold_.one_way_error);
        return std::optional(std::vector<Trade>{fold::to_record(fold_.net, fold_.net_side, fold_.latest)});
    }
    if (fold_.hedge_error) return std::unexpected(*fold_.hedge_error);
    return std::optional(std::vector<Trade>{fold::to_record(fold_.long_leg, OrderSide::Buy, now),
                                            fold::to_record(fold_.short_leg, OrderSide::Sell, now)});
}

std::expected<Position, GeneralError> TradeHistory::position(bool hedge) const {
    auto condensed = this->condensed(hedge);
    if (!condensed) return std::unexpected(condensed.error());
    return fold::position_of(*condensed);
}

}  // namespace kestrelon::trader
