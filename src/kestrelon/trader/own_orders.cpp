#include "kestrelon/trader/own_orders.h"

#include "kestrelon/trader/order_ledger.h"

namespace kestrelon::trader {

void OwnOrders::sending(const std::string& client_order_id) {
    if (client_order_id.empty()) return;
    std::lock_guard lock(mutex_);
    orders_.put(client_order_id, true, false);
}

void OwnOrders::unsent(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    orders_.erase(client_order_id);
}

bool OwnOrders::placed(const zq_core::domain::UnifiedOrderUpdate& update) {
    if (update.client_order_id.empty()) return false;
    std::lock_guard lock(mutex_);
    if (!orders_.contains(update.client_order_id)) return false;
    if (is_finished(update.status)) orders_.put(update.client_order_id, true, true);
    return true;
}

bool OwnOrders::placed(const std::string& client_order_id) const {
    if (client_order_id.empty()) return false;
    std::lock_guard lock(mutex_);
    return orders_.contains(client_order_id);
}

}  // namespace kestrelon::trader
