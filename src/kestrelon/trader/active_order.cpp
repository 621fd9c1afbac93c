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
    static const auto none = std::make_shared<const std::vector<ActiveOrder>>();
    orders_ = none;
}

std::vector<ActiveOrder>& ActiveOrders::writable() {
    // Every other holder got its share through `snapshot`, which waits for the lock: the count cannot grow here.
    if (orders_.use_count() > 1) orders_ = std::make_shared<std::vector<ActiveOrder>>(*orders_);
    return *orders_;
}

namespace {

auto with_id(const std::string& client_order_id) {
    return [&](const ActiveOrder& o) { return o.client_order_id == client_order_id; };
}

}  // namespace

bool ActiveOrders::contains(const std::string& client_order_id) const {
    std::shared_lock lock(mutex_);
    return std::any_of(orders_->begin(), orders_->end(), with_id(client_order_id));
}

bool ActiveOrders::remove(const std::string& client_order_id) {
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(orders_->begin(), orders_->end(), with_id(client_order_id));
    if (found == orders_->end()) return false;
    const auto at = found - orders_->begin();
    auto& orders = writable();
    orders.erase(orders.begin() + at);
    return true;
}

void ActiveOrders::follow_fill(const std::string& client_order_id, double remain_size) {
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(orders_->begin(), orders_->end(), with_id(client_order_id));
    if (found == orders_->end()) return;
    const auto at = found - orders_->begin();
    auto& orders = writable();
    const auto order = orders.begin() + at;
    order->fill(remain_size);
    if (order->params.quantity <= 0.0) orders.erase(order);
}

}  // namespace kestrelon::trader
