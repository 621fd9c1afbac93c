/*
 * Tracks open orders in a map by placement number, with an index from client order id to that
 * number. Changes take the lock exclusively, look up the earliest order under the id and then
 * update map, index and published list together. The published list is built on demand by
 * `snapshot`, and dropped or extended so that lists already handed out never change.
 */
#include "kestrelon/trader/active_order.h"

#include <algorithm>

#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

double ActiveOrder::fill(double remain_size) {
    const double held = params.quantity;
    if (remain_size == 0.0) {
        params.quantity = 0.0;
        return held;
    }
    using zq_core::utils::Decimal;
    // Subtracts in decimals to avoid binary rounding: 0.3 held with 0.1 remaining gives 0.2
    // filled, where doubles give 0.19999999999999998. If a conversion or the subtraction fails,
    // the plain doubles below are used.
    const auto q = Decimal::from_f64(held);
    const auto r = Decimal::from_f64(remain_size);
    if (q && r) {
        if (auto filled = q->checked_sub(*r)) {
            params.quantity = r->to_f64();
            return filled->to_f64();
        }
    }
    params.quantity = remain_size;
    return held - remain_size;
}

ActiveOrderList::ActiveOrderList() {
    // Default-made lists share one empty vector, so `orders_` is not null and the accessors need
    // no check.
    static const auto none = std::make_shared<const std::vector<ActiveOrder>>();
    orders_ = none;
}

void ActiveOrders::push(ActiveOrder order) {
    std::unique_lock lock(mutex_);
    const std::uint64_t placed = next_++;
    const auto entry = orders_.emplace_hint(orders_.end(), placed, std::move(order));  // the latest placed
    // The key must view the string inside the map node, not the argument, which has been moved
    // from.
    by_id_.emplace(std::string_view(entry->second.client_order_id), placed);
    // Every other holder of the list got its share through `snapshot`, which waits for the lock: the count cannot
    // grow here. A list no snapshot holds any more takes the new order as the last one.
    if (published_ && published_.use_count() == 1) {
        published_->push_back(entry->second);
    } else {
        // A snapshot still holds this list, so it is let go unchanged and the next `snapshot`
        // builds a new one.
        published_.reset();
    }
}

ActiveOrderList ActiveOrders::snapshot() const {
    // Exclusive although the method is const, because it may build `published_`.
    std::unique_lock lock(mutex_);
    if (!published_) {
        published_ = std::make_shared<std::vector<ActiveOrder>>();
        published_->reserve(orders_.size());
        for (const auto& [placed, order] : orders_) published_->push_back(order);
    }
    return ActiveOrderList(std::shared_ptr<const std::vector<ActiveOrder>>(published_));
}

std::optional<std::uint64_t> ActiveOrders::first(const std::string& client_order_id) const {
    const auto [begin, end] = by_id_.equal_range(std::string_view(client_order_id));
    std::optional<std::uint64_t> earliest;
    for (auto it = begin; it != end; ++it) {
        // Equal ids come in no promised order, so the smallest number is searched for: of 7 and 4,
        // it is 4.
        if (!earliest || it->second < *earliest) earliest = it->second;
    }
    return earliest;
}

void ActiveOrders::erase(std::uint64_t placed) {
    const auto entry = orders_.find(placed);
    if (entry == orders_.end()) return;
    // The index entry goes first, since its key views text that erasing the order frees.
    const auto [begin, end] = by_id_.equal_range(std::string_view(entry->second.client_order_id));
    for (auto it = begin; it != end; ++it) {
        if (it->second == placed) {
            by_id_.erase(it);
            break;
        }
    }
    orders_.erase(entry);
    published_.reset();
}

bool ActiveOrders::contains(const std::string& client_order_id) const {
    std::shared_lock lock(mutex_);
    return first(client_order_id).has_value();
}

bool ActiveOrders::remove(const std::string& client_order_id) {
    std::unique_lock lock(mutex_);
    const auto placed = first(client_order_id);
    if (!placed) return false;
    erase(*placed);
    return true;
}

void ActiveOrders::follow_fill(const std::string& client_order_id, double remain_size) {
    std::unique_lock lock(mutex_);
    const auto placed = first(client_order_id);
    if (!placed) return;
    ActiveOrder& order = orders_.at(*placed);
    order.fill(remain_size);
    published_.reset();
    // A remainder of 0.5 keeps the order with that quantity; 0 or less drops it.
    if (order.params.quantity <= 0.0) erase(*placed);
}

}  // namespace kestrelon::trader
