/*
 * Decides which order updates are delivered and how much of each one's cumulative fill is booked.
 * An update passes through `OrderLedger::admit`, which compares it with the order's last delivered
 * state and records it when it is news; `BookedFills::book` keeps its own totals and turns a
 * cumulative figure into an increment with a price. The two classes share no state: what a read of
 * the open orders counted as filled before reaches the booking only through the marks
 * `mark_filled_before` writes on an update. Placements wait in `sending_` by client order id until
 * they are answered, reported or withdrawn. The public methods of both classes take a plain,
 * non-recursive mutex, so none of them may call another while holding it.
 */
#include "kestrelon/trader/exchange/order_ledger.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kestrelon/trader/common.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader {

using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::utils::Decimal;

// For inverse contracts 1,000 at 25,000 is worth 0.04 coin; otherwise 0.01 at 26,000 is worth 260.
std::optional<Decimal> fill_value(const Decimal& quantity, const Decimal& price, bool inverse) {
    auto value = inverse ? quantity.checked_div(price) : quantity.checked_mul(price);
    return value ? std::optional<Decimal>(*value) : std::nullopt;
}

std::optional<double> fill_price(double quantity, const Decimal& value, bool inverse) {
    const auto size = Decimal::from_f64(quantity);
    if (!size) return std::nullopt;
    const auto price = inverse ? size->checked_div(value) : value.checked_div(*size);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // prices.
    if (!price || !(price->to_f64() > 0.0)) return std::nullopt;
    return price->to_f64();
}

namespace {

// The value in the coin of `quantity` inverse contracts filled at the (average) `price`, where `figure` is that value
// as a float: the quotient in exact decimals where the two agree but for the float's last digits, else the figure.
// The float of 1,000 over 27,000 reads back as 0.03703703703703704, which prices the 1,000 at 26,999.99999999999.
std::optional<Decimal> coin_value(double figure, double quantity, double price) {
    // Far more than a float's last digits, far less than any rounding of the figure an exchange writes.
    constexpr double kSameNumber = 1e-12;
    // Works on decimals made from the floats, so that the quotient does not inherit the rounding
    // of a float division.
    const auto size = Decimal::from_f64(quantity);
    const auto average = Decimal::from_f64(price);
    if (size && average && quantity > 0.0 && price > 0.0) {
        const auto exact = size->checked_div(*average);
        // The tolerance is relative to the figure. For 1,000 over 27,000 it is about 3.7e-14, so
        // the float's own error passes, while a figure rounded to 0.03703704 is some 3e-9 away and
        // is kept as it was given.
        if (exact && std::abs(exact->to_f64() - figure) <= kSameNumber * std::abs(figure)) return *exact;
    }
    auto given = Decimal::from_f64(figure);
    return given ? std::optional<Decimal>(*given) : std::nullopt;
}

std::optional<Decimal> filled_value(const UnifiedOrderUpdate& update, bool inverse) {
    if (update.filled_value) {
        // The average price lets an inverse value be recomputed exactly; other values are taken as
        // reported.
        if (inverse) return coin_value(*update.filled_value, update.filled_size, update.price);
        auto given = Decimal::from_f64(*update.filled_value);
        return given ? std::optional<Decimal>(*given) : std::nullopt;
    }
    // No value reported: it follows from the cumulative size and average price, so 0.01 filled at
    // an average of 25,970 gives 259.7.
    const auto size = Decimal::from_f64(update.filled_size);
    const auto price = Decimal::from_f64(update.price);
    if (!size || !price) return std::nullopt;
    return fill_value(*size, *price, inverse);
}

// Floats are compared exactly, since a push sent again carries the same numbers. Times are left
// out: an update that differs only in its time counts as the same state.
bool same_state(const UnifiedOrderUpdate& a, const UnifiedOrderUpdate& b) {
    return a.symbol == b.symbol && a.status == b.status && a.filled_size == b.filled_size && a.size == b.size &&
           a.price == b.price;
}

// What `update`, the fill of an execution not delivered of an order that had ended, adds to the order's filled figure
// within what the read's figure gave back after the end (KnownOrder::after_end); none for any other update.
std::optional<double> told_after_end(const KnownOrder& known, const UnifiedOrderUpdate& update) {
    // The status must be the one the order ended with, so an execution that comes late cannot
    // reopen the order or change its end.
    if (update.fill_id.empty() || update.status != known.last.status || !(known.after_end > 0.0)) return std::nullopt;
    const auto filled = Decimal::from_f64(update.filled_size);
    const auto delivered = Decimal::from_f64(known.last.filled_size);
    const auto room = Decimal::from_f64(known.after_end);
    // Suppose an order ended with 1.0 filled and 0.3 was given back: `last` says 0.7 and
    // `after_end` 0.3. An execution's update telling 0.9 adds 0.2, which fits; one telling 1.1
    // would add 0.4 and is refused.
    if (!filled || !delivered || !room || !(*filled > *delivered)) return std::nullopt;
    const auto added = filled->checked_sub(*delivered);
    if (!added || *added > *room) return std::nullopt;
    return added->to_f64();
}

}  // namespace

void OrderLedger::start() {
    std::lock_guard lock(mutex_);
    started_ = true;
}

void OrderLedger::record(const std::string& key, KnownOrder order) {
    // Read before the order is moved into the table on the next line.
    const bool finished = is_finished(order.last.status);
    orders_.put(key, std::move(order), finished);
}

std::optional<Decimal> filled_value_of(const UnifiedOrderUpdate& update) {
    return filled_value(update, zq_core::domain::is_inverse(update.exchange));
}

// An empty id never matches, so updates that name no execution are judged by their state instead.
bool KnownOrder::delivered(const std::string& fill_id) const { return !fill_id.empty() && fill_ids.contains(fill_id); }

std::optional<double> filled_after(const zq_core::domain::UnifiedFill& fill) {
    if (!fill.order_quantity || !fill.leaves_quantity) return std::nullopt;
    const auto ordered = Decimal::from_f64(*fill.order_quantity);
    const auto left = Decimal::from_f64(*fill.leaves_quantity);
    const auto quantity = Decimal::from_f64(fill.quantity);
    // A negative remainder would put the result above the order's own quantity.
    if (!ordered || !left || !quantity || left->is_sign_negative()) return std::nullopt;
    const auto after = ordered->checked_sub(*left);
    // An order of 1.0 with 0.4 left had 0.6 filled after this execution. An execution of 0.2 fits
    // that; one of 0.7 contradicts it and gives none.
    if (!after || *after < *quantity) return std::nullopt;
    return after->to_f64();
}

bool KnownOrder::counted_by_read(const zq_core::domain::UnifiedFill& fill) const {
    // Once `before` has sunk to zero, no fill is the read's any more.
    if (!(before > 0.0)) return false;
    if (const auto after = filled_after(fill)) {
        const auto counted = Decimal::from_f64(before);
        const auto told = Decimal::from_f64(*after);
        // With 0.6 counted, a fill after which the order stood at 0.6 is within the read, and one
        // after which it stood at 0.8 is not.
        if (counted && told) return !(*told > *counted);
    }
    // Fallback by time; a fill at the very moment of the read counts as read.
    return fill.time <= read_at;
}

bool is_quote_sized(const UnifiedOrderUpdate& order) {
    return zq_core::domain::is_spot(order.exchange) &&
           order.order_type.kind == zq_core::domain::OrderTypeKind::Market &&
           order.side == zq_core::domain::OrderSide::Buy;
}

// The check and the record happen under one lock, so two tasks bringing the same execution cannot
// both get News. For a repeat or a stale update nothing is recorded and `delivered_before` is left
// untouched.
Admission OrderLedger::admit(const UnifiedOrderUpdate& update, std::optional<UnifiedOrderUpdate>* delivered_before) {
    const std::string& key = order_key(update);
    std::lock_guard lock(mutex_);
    KnownOrder recorded{update, true};
    double before = 0.0;
    std::optional<UnifiedOrderUpdate> last;
    if (const EndedOrder* ended = orders_.find_ended(key)) {
        // Let go once it had ended: the exchange repeats its pushes; nothing comes after an end.
        return update.fill_id.empty() && update.status == ended->status ? Admission::Repeat : Admission::Stale;
    }
    if (const KnownOrder* known = orders_.find(key)) {
        // An order known only as the trader's own placement skips these checks: whatever the
        // exchange first tells of it is news.
        if (known->reported) {
            // The order of the tests matters. A repeated execution often tells less filled than
            // the last update and would be taken for stale if the size were compared first. In the
            // same way, a repeated end must meet the state test before the finished test to count
            // as a repeat.
            if (known->delivered(update.fill_id)) return Admission::Repeat;
            if (update.fill_id.empty() && same_state(known->last, update)) return Admission::Repeat;
            // An equal size passes, since a cancellation or an amendment changes no fill.
            if (update.filled_size < known->last.filled_size) return Admission::Stale;
            if (is_finished(known->last.status)) {
                const auto added = told_after_end(*known, update);
                if (!added) return Admission::Stale;
                // Each late execution uses up part of the room, so together they cannot add more
                // than was given back.
                recorded.after_end = std::max(decimal_difference(known->after_end, *added), 0.0);
            }
            // Stays 0 for an order not reported yet, so that all its first update tells filled
            // counts as new.
            before = known->last.filled_size;
            last = known->last;
        }
        recorded.fill_ids = std::move(known->fill_ids);  // replaced below: never copied
        recorded.unnamed = known->unnamed;
        recorded.read_filled = known->read_filled;
        recorded.read_at = known->read_at;
        recorded.before = known->before;
        recorded.before_value = known->before_value;
    }
    if (delivered_before != nullptr) *delivered_before = std::move(last);
    if (!update.fill_id.empty()) {
        recorded.fill_ids.insert(update.fill_id);
    } else if (update.filled_size > before) {
        // From 0.3 delivered to 0.5 without an execution id, `unnamed` grows by 0.2, which
        // executions listed later can then explain.
        recorded.unnamed += decimal_difference(update.filled_size, before);
    }
    record(key, std::move(recorded));
    // Reported: no longer looked for by its client order id.
    if (!update.client_order_id.empty()) sending_.erase(update.client_order_id);
    return Admission::News;
}

void OrderLedger::filled_before(const UnifiedOrderUpdate& listed, zq_core::domain::UtcTime subscribed_at) {
    const std::string& key = order_key(listed);
    // An order with nothing filled needs no entry here: there is no earlier fill to hold back.
    if (key.empty() || !(listed.filled_size > 0.0)) return;
    std::lock_guard lock(mutex_);
    if (orders_.contains(key)) return;
    KnownOrder read{listed, true};
    read.read_filled = listed.filled_size;
    read.read_at = listed.updated_time;
    read.subscribed_at = subscribed_at;
    // `before` starts at the read's figure and is only ever lowered afterwards, while
    // `read_filled` keeps the original and marks the order as one that was read.
    read.before = listed.filled_size;
    if (const auto value = filled_value_of(listed)) read.before_value = value->to_f64();
    record(key, std::move(read));
}

void OrderLedger::limit_filled_before(const std::string& key, double filled, std::optional<double> value) {
    std::lock_guard lock(mutex_);
    KnownOrder* known = orders_.find(key);
    if (known == nullptr || !(known->read_filled > 0.0)) return;
    lower_filled_before(*known, filled, value);
}

// Say the read counted 0.5 for 13,000 and this fill of 0.2 at 26,000 left its order at 0.4. Then
// at most 0.2 was filled before it, 0.3 is given back, and the value left is 13,000 less 7,800,
// which is 5,200.
double OrderLedger::limit_filled_before(const zq_core::domain::UnifiedFill& fill, bool pushed) {
    const std::string& key = order_key(fill);
    std::lock_guard lock(mutex_);
    KnownOrder* known = orders_.find(key);
    if (known == nullptr || !(known->read_filled > 0.0) || !(known->before > 0.0) || known->delivered(fill.fill_id))
        return 0.0;
    if (!pushed && !(fill.time > known->subscribed_at)) return 0.0;
    std::optional<double> at_most;
    if (const auto after = filled_after(fill)) {
        at_most = decimal_difference(*after, fill.quantity);
    } else if (fill.time <= known->read_at) {
        at_most = std::max(decimal_difference(known->read_filled, fill.quantity), 0.0);
    }
    // No bound, or one that does not lie below the current figure, changes nothing, so the same
    // fill told twice gives back only once.
    if (!at_most || !(*at_most < known->before)) return 0.0;
    // Its value: what the read counted, less what lies between at the fill's own price; nothing once nothing is left.
    const double given_back = decimal_difference(known->before, *at_most);
    // Stays none where the remaining value cannot be worked out; the quantity is lowered all the
    // same.
    std::optional<double> value;
    const auto between = Decimal::from_f64(given_back);
    const auto price = Decimal::from_f64(fill.price);
    if (!(*at_most > 0.0)) {
        value = 0.0;
    } else if (known->before_value && between && price) {
        if (const auto part = fill_value(*between, *price, zq_core::domain::is_inverse(known->last.exchange))) {
            const double left = decimal_difference(*known->before_value, part->to_f64());
            // The fill's price stands in for the whole part given back, so the estimate can drop
            // below zero; it is then treated as unknown.
            if (!(left < 0.0)) value = left;
        }
    }
    lower_filled_before(*known, *at_most, value);
    return given_back;
}

// Takes no lock: the caller must hold `mutex_`, as `known_order` lives in the table.
void OrderLedger::lower_filled_before(KnownOrder& known_order, double filled, std::optional<double> value) {
    KnownOrder* known = &known_order;
    filled = std::max(filled, 0.0);
    if (!(filled < known->before)) return;
    const double dropped = decimal_difference(known->before, filled);
    UnifiedOrderUpdate& last = known->last;
    // With no execution delivered and no unnamed part, `last` holds just the read's figure, so its
    // value is replaced outright rather than reduced.
    const bool nothing_delivered = known->fill_ids.empty() && !(known->unnamed > 0.0);
    // What was delivered counts that much less, its value too where it is known.
    std::optional<double> value_now;
    if (nothing_delivered) {
        value_now = value;
    } else if (const auto delivered_value = filled_value_of(last); delivered_value && known->before_value && value) {
        // With 0.9 delivered for 23,400 and the read's part going from 13,000 to 5,200, the
        // delivered value drops by 7,800 to 15,600, which fits the 0.6 left.
        value_now = decimal_difference(delivered_value->to_f64(), decimal_difference(*known->before_value, *value));
    }
    const double delivered = last.filled_size;
    last.filled_size = std::max(decimal_difference(last.filled_size, dropped), 0.0);
    if (is_finished(last.status)) {
        // Keeps what was really taken off, after the floor at zero, as the room `told_after_end`
        // allows for late executions.
        known->after_end += decimal_difference(delivered, last.filled_size);
    }
    // Where this is none, `filled_value_of` falls back to the average price times the lowered
    // size.
    last.filled_value = value_now;
    last.remain_size = last.size > last.filled_size ? decimal_difference(last.size, last.filled_size) : 0.0;
    known->before = filled;
    known->before_value = value;
    if (nothing_delivered && !(last.filled_size > 0.0)) {
        // Nothing of it is the read's: as an order the stream has not told of.
        known->reported = false;
        last.status = OrderStatus::Created;
        // With nothing filled the value is known to be zero, even if it could not be worked out
        // above.
        last.filled_value = 0.0;
    }
}

void OrderLedger::mark_filled_before(UnifiedOrderUpdate& update) const {
    std::lock_guard lock(mutex_);
    const KnownOrder* known = orders_.find(order_key(update));
    if (known == nullptr || !(known->read_filled > 0.0)) return;
    // Set even when `before` has reached zero: `BookedFills::book` gives fills back only on an
    // update that carries the mark.
    update.filled_before = known->before;
    update.filled_value_before = known->before_value;
}

void OrderLedger::sending(UnifiedOrderUpdate as_sent) {
    std::lock_guard lock(mutex_);
    if (!started_ || as_sent.client_order_id.empty()) return;
    // Copied out first, because `as_sent` is moved into the entry that this id keys.
    std::string id = as_sent.client_order_id;
    // Using an id again replaces the earlier entry and clears its `may_have_been_sent`.
    sending_.insert_or_assign(std::move(id), Sending{std::move(as_sent)});
}

void OrderLedger::placed(UnifiedOrderUpdate as_placed) {
    // A copy, not a reference: the update it comes from is moved into the record below.
    const std::string key = order_key(as_placed);
    std::lock_guard lock(mutex_);
    sending_.erase(as_placed.client_order_id);
    // The stream may report an order before its placement is answered; that record knows more and
    // must not be overwritten by a bare placement.
    if (!started_ || key.empty() || orders_.contains(key)) return;
    record(key, KnownOrder{std::move(as_placed), false});
}

void OrderLedger::unsent(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    sending_.erase(client_order_id);
}

void OrderLedger::unanswered(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    // Does nothing if the order was reported in the meantime, since `admit` has then removed the
    // entry.
    if (const auto found = sending_.find(client_order_id); found != sending_.end()) {
        found->second.may_have_been_sent = true;
    }
}

std::vector<KnownOrder> OrderLedger::unfinished() const {
    std::lock_guard lock(mutex_);
    std::vector<KnownOrder> out;
    orders_.for_each_unfinished([&](const KnownOrder& order) { out.push_back(order); });
    // Orders being sent are in no table yet; they are listed as neither reported nor answered. The
    // caller gets copies, which stay valid once the lock is released.
    for (const auto& [id, sent] : sending_)
        out.push_back(KnownOrder{sent.order, false, false, sent.may_have_been_sent});
    return out;
}

std::optional<KnownOrder> OrderLedger::find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const KnownOrder* known = orders_.find(key)) return *known;
    // While an order is being sent, the key can only be its client order id.
    if (const auto sent = sending_.find(key); sent != sending_.end()) {
        return KnownOrder{sent->second.order, false, false, sent->second.may_have_been_sent};
    }
    return std::nullopt;
}

std::vector<zq_core::domain::CurrencyPair> OrderLedger::symbols() const {
    std::lock_guard lock(mutex_);
    std::vector<zq_core::domain::CurrencyPair> out;
    const auto add = [&out](const UnifiedOrderUpdate& order) {
        // Keeps each symbol once, in the order first met. The scan is linear in the number of
        // distinct symbols.
        if (std::ranges::find(out, order.symbol) == out.end()) out.push_back(order.symbol);
    };
    orders_.for_each([&](const KnownOrder& order) { add(order.last); });
    for (const auto& [id, sent] : sending_) add(sent.order);
    return out;
}

void OrderLedger::forget(const UnifiedOrderUpdate& order) {
    std::lock_guard lock(mutex_);
    orders_.erase(order_key(order));
}

std::optional<OrderStatus> OrderLedger::released_end(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const EndedOrder* ended = orders_.find_ended(key);
    // The status is copied out, as the entry may be dropped by another task after the lock is
    // released.
    return ended != nullptr ? std::optional<OrderStatus>(ended->status) : std::nullopt;
}

std::size_t OrderLedger::forget_finished_before(zq_core::domain::UtcTime cutoff,
                                                zq_core::domain::UtcTime ended_cutoff) {
    std::lock_guard lock(mutex_);
    return orders_.forget_finished_before(cutoff, ended_cutoff);
}

namespace {

std::optional<Decimal> decimal_of(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    auto decimal = Decimal::from_f64(*value);
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

}  // namespace

void BookedFills::forget_finished_before(zq_core::domain::UtcTime cutoff) {
    std::lock_guard lock(mutex_);
    orders_.forget_finished_before(cutoff);
}

BookedFill BookedFills::book(const UnifiedOrderUpdate& update) {
    const std::string& key = order_key(update);
    const bool inverse = zq_core::domain::is_inverse(update.exchange);
    std::lock_guard lock(mutex_);
    const Booked* known = orders_.find(key);
    // Works on a copy: the table changes only through the `put` calls below.
    Booked booked = known ? *known : Booked{};
    bool changed = false;
    if (update.filled_before) {
        const double before = std::max(*update.filled_before, 0.0);
        const std::optional<Decimal> before_value = decimal_of(update.filled_value_before);
        if (!known) {
            // The first update starts the booking at the marked figure: with 0.5 filled before and
            // 0.7 reported, only 0.2 is booked. A later mark that is higher than the stored one is
            // ignored.
            booked = Booked{before, before_value, before, before_value};
            changed = true;
        } else if (before < booked.before) {
            // Fills taken as before the trader watched the account are its own after all: booked from here on.
            const double given_back = decimal_difference(booked.before, before);
            // With 0.7 booked and the mark going from 0.5 to 0.2, the booked quantity falls to
            // 0.4, so an update that still reports 0.7 now books the missing 0.3.
            booked.quantity = std::max(decimal_difference(booked.quantity, given_back), 0.0);
            std::optional<Decimal> value;
            // The value can be given back only if all three figures are known; otherwise it
            // becomes none and the next increment takes its update's own price.
            if (booked.value && booked.before_value && before_value) {
                if (auto back = booked.before_value->checked_sub(*before_value)) {
                    if (auto left = booked.value->checked_sub(*back)) value = *left;
                }
            }
            booked.value = value;
            booked.before = before;
            booked.before_value = before_value;
            changed = true;
        }
    }
    const bool finished = is_finished(update.status);
    // A lower cumulative figure books nothing either, so the increment is never negative.
    if (!(update.filled_size > booked.quantity)) {
        // Nothing new; an order that finishes is still remembered as finished.
        if (finished || changed) orders_.put(key, booked, finished);
        return {};
    }
    const double quantity = decimal_difference(update.filled_size, booked.quantity);
    std::optional<Decimal> value = filled_value(update, inverse);
    std::optional<double> price;
    if (value && booked.value) {
        // For inverse contracts, 1,000 booked for 0.04 and then 3,000 reported for 0.12 price the
        // added 2,000 at 2,000 / 0.08 = 25,000.
        if (auto added = value->checked_sub(*booked.value)) price = fill_price(quantity, *added, inverse);
    }
    // The update's totals replace the booked ones even if its value is none. One unreadable value
    // thus affects the price of its own increment and of the next, and no further once values can
    // be read again.
    orders_.put(key, Booked{update.filled_size, std::move(value), booked.before, booked.before_value}, finished);
    return {quantity, price.value_or(update.price)};
}

UnifiedOrderUpdate as_sent(const zq_core::domain::OrderRequest& request, zq_core::domain::Exchange exchange) {
    // An answer carrying only the client order id lets `as_placed` build both forms, so an order
    // being sent and the same order placed have the same terms.
    zq_core::domain::OrderResponse unanswered;
    unanswered.exchange = exchange;
    if (request.client_order_id) unanswered.client_order_id = *request.client_order_id;
    return as_placed(request, unanswered, exchange);
}

UnifiedOrderUpdate as_placed(const zq_core::domain::OrderRequest& request,
                             const zq_core::domain::OrderResponse& response, zq_core::domain::Exchange exchange) {
    // Read once, so the order's creation and update times are equal.
    const auto now = zq_core::utils::now_utc();
    UnifiedOrderUpdate order;
    order.symbol = request.currency_pair;
    order.order_type = request.order_type;
    order.side = request.side;
    order.time_in_force = request.time_in_force;
    order.exchange_order_id = response.exchange_order_id.value;
    order.order_time = now;
    order.updated_time = now;
    order.size = request.quantity;
    order.remain_size = request.quantity;
    order.price = request.price;
    // The id in the answer wins; the request's is used where the answer names none.
    // `OrderLedger::placed` needs it to find and remove the matching `sending_` entry.
    order.client_order_id = response.client_order_id.value.empty() && request.client_order_id
                                ? request.client_order_id->value
                                : response.client_order_id.value;
    order.status = OrderStatus::Created;
    order.exchange = exchange;
    order.is_reduce_only = request.reduce_only;
    order.is_hedge_mode = request.hedge_mode;
    return order;
}

}  // namespace kestrelon::trader
