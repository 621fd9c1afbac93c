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

bool ActiveOrders::remove(const std::string& client_order_id) {
    std::unique_lock lock(mutex);
    return std::erase_if(orders, [&](const ActiveOrder& o) { return o.client_order_id == client_order_id; }) > 0;
}

void ActiveOrders::follow_fill(const std::string& client_order_id, double remain_size) {
    std::unique_lock lock(mutex);
    const auto found = std::find_if(orders.begin(), orders.end(),
                                    [&](const ActiveOrder& o) { return o.client_order_id == client_order_id; });
    if (found == orders.end()) return;
    found->fill(remain_size);
    if (found->params.quantity <= 0.0) orders.erase(found);
}

}  // namespace kestrelon::trader
