/*
 * Remembers by order key what was delivered and what was booked, so that a repeated update does
 * not count twice. OrderLedger compares states to tell news from repeats, and BookedFills turns
 * cumulative fills into increments; each has its own mutex and table, and neither consults the
 * other. is_finished decides for both how an entry is stored, and as_placed builds the update that
 * stands for an order until the exchange reports it.
 */
#include "kestrelon/trader/order_ledger.h"

#include <chrono>
#include <utility>

#include "kestrelon/trader/common.h"

namespace kestrelon::trader {

using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedOrderUpdate;

namespace {

// Times are not compared, so a repeat that differs only in its update time is still a repeat.
bool same_state(const UnifiedOrderUpdate& a, const UnifiedOrderUpdate& b) {
    return a.symbol == b.symbol && a.status == b.status && a.filled_size == b.filled_size && a.size == b.size &&
           a.price == b.price;
}

}  // namespace

bool is_finished(OrderStatus status) {
    switch (status) {
        case OrderStatus::Filled:
        case OrderStatus::Cancelled:
        case OrderStatus::PartiallyFilledCancelled:
        case OrderStatus::Rejected:
        case OrderStatus::Deactivated: return true;
        default: return false;
    }
}

void OrderLedger::start() {
    std::lock_guard lock(mutex_);
    started_ = true;
}

void OrderLedger::record(const std::string& key, KnownOrder order) {
    // Read before the next line moves the order away. The caller must hold mutex_, which cannot be
    // locked twice, so it is not locked here.
    const bool finished = is_finished(order.last.status);
    orders_.put(key, std::move(order), finished);
}

bool OrderLedger::admit(const UnifiedOrderUpdate& update) {
    const std::string& key = order_key(update);
    std::lock_guard lock(mutex_);
    // An own placement does not count as delivered: the exchange's first update is news even when
    // it equals the placement.
    if (const KnownOrder* known = orders_.find(key); known && known->reported && same_state(known->last, update)) {
        return false;
    }
    record(key, KnownOrder{update, true});
    return true;
}

void OrderLedger::placed(UnifiedOrderUpdate as_placed) {
    // A copy of the key, since the update is moved into the table below.
    const std::string key = order_key(as_placed);
    std::lock_guard lock(mutex_);
    // The exchange may report an order before its placement is recorded here. An existing entry is
    // left alone, so a filled order does not turn back into a created one.
    if (!started_ || key.empty() || orders_.contains(key)) return;
    record(key, KnownOrder{std::move(as_placed), false});
}

std::vector<KnownOrder> OrderLedger::unfinished() const {
    std::lock_guard lock(mutex_);
    // Callers get copies and can work through them without holding the lock.
    std::vector<KnownOrder> out;
    orders_.for_each_unfinished([&](const KnownOrder& order) { out.push_back(order); });
    return out;
}

void OrderLedger::forget(const UnifiedOrderUpdate& order) {
    std::lock_guard lock(mutex_);
    orders_.erase(order_key(order));
}

double BookedFills::book(const UnifiedOrderUpdate& update) {
    const std::string& key = order_key(update);
    std::lock_guard lock(mutex_);
    const double* known = orders_.find(key);
    const double booked = known ? *known : 0.0;
    const bool finished = is_finished(update.status);
    // Cumulative sizes of 4, 7, 7 and 10 book 4, 3, 0 and 3. A late update with a smaller size, or
    // with NaN, books nothing and does not lower the figure.
    if (!(update.filled_size > booked)) {
        // Nothing new; an order that finishes is still remembered as finished.
        if (finished) orders_.put(key, booked, true);
        return 0.0;
    }
    orders_.put(key, update.filled_size, finished);
    return decimal_difference(update.filled_size, booked);
}

UnifiedOrderUpdate as_placed(const zq_core::domain::OrderRequest& request,
                             const zq_core::domain::OrderResponse& response, zq_core::domain::Exchange exchange) {
    const auto now = std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(std::chrono::system_clock::now());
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
    // The answer's client id wins; the request's stands in only when the answer's is empty.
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
