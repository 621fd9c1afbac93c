/*
 * Decides which orders of an account count as the trader's own: those announced through `sending`,
 * and exits whose update names one of them as parent. Exits are learned only in `whose`, so `owns`
 * recognises an exit only after an update of it went through there. One mutex guards all the
 * tables.
 */
#include "kestrelon/trader/own_orders.h"

#include "kestrelon/trader/order_ledger.h"

namespace kestrelon::trader {

void OwnOrders::sending(const std::string& client_order_id, bool carries_exits) {
    if (client_order_id.empty()) return;
    std::lock_guard lock(mutex_);
    orders_.put(client_order_id, true, false);
    // Stays set from then on; `unsent` does not take it back.
    sent_exits_ = sent_exits_ || carries_exits;
}

void OwnOrders::unsent(const std::string& client_order_id) {
    std::lock_guard lock(mutex_);
    orders_.erase(client_order_id);
}

Whose OwnOrders::whose(const zq_core::domain::UnifiedOrderUpdate& update) {
    const bool finished = is_finished(update.status);
    const std::string& client_id = update.client_order_id;
    const std::string& exchange_id = update.exchange_order_id;
    std::lock_guard lock(mutex_);
    if (!client_id.empty() && orders_.contains(client_id)) {
        // Written only on a finish, so a late unfinished update does not reopen the entry.
        if (finished) orders_.put(client_id, true, true);
        return Whose::Own;
    }
    const bool exit_of_own = update.exit_of && !update.exit_of->parent_client_order_id.empty() &&
                             orders_.contains(update.exit_of->parent_client_order_id);
    // Once recorded by its exchange id, an exit stays own even when a later update names no
    // parent.
    if (!exchange_id.empty() && (exit_of_own || exits_.contains(exchange_id))) {
        exits_.put(exchange_id, true, finished);
        return Whose::Own;
    }
    const std::string& key = order_key(update);
    // Without any id nothing can be remembered, so each such update counts as first seen.
    if (key.empty()) return Whose::OtherFirstSeen;
    const bool seen = others_.contains(key);
    others_.put(key, true, finished);
    return seen ? Whose::Other : Whose::OtherFirstSeen;
}

bool OwnOrders::placed(const std::string& client_order_id) const {
    if (client_order_id.empty()) return false;
    std::lock_guard lock(mutex_);
    return orders_.contains(client_order_id);
}

bool OwnOrders::owns(const std::string& client_order_id, const std::string& exchange_order_id) const {
    std::lock_guard lock(mutex_);
    if (!client_order_id.empty() && orders_.contains(client_order_id)) return true;
    return !exchange_order_id.empty() && exits_.contains(exchange_order_id);
}

bool OwnOrders::sent_exits() const {
    std::lock_guard lock(mutex_);
    return sent_exits_;
}

}  // namespace kestrelon::trader
