#pragma once

// The orders a copy-trading follower's trader placed itself, by client order id: the only orders of its account
// whose updates it delivers and whose fills it books. The account is the user's: what the user buys by hand, or
// another program places there, is not the follower's position, and no close of the follower may sell it.
//
//     OwnOrders own;
//     own.sending(id);                 // before each placement goes out
//     if (own.placed(update)) ...;     // an update of one of them; a finished one is remembered up to the bound
//
// Every unfinished order is kept, and the last `finished_kept` finished ones, so that a late repeat of a finished
// order's update is still known as the follower's. Safe to use from several tasks at once.

#include <cstddef>
#include <mutex>
#include <string>

#include "kestrelon/trader/order_table.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

class OwnOrders {
public:
    explicit OwnOrders(std::size_t finished_kept = 4096) : orders_(finished_kept) {}

    // An order this trader is sending with client order id `client_order_id`.
    void sending(const std::string& client_order_id);
    // The order was not sent (its placement failed before it could have reached the exchange).
    void unsent(const std::string& client_order_id);
    // Whether `update` is of an order this trader placed; one that has ended counts towards the bound.
    bool placed(const zq_core::domain::UnifiedOrderUpdate& update);
    // Whether the order of this client order id is one this trader placed.
    bool placed(const std::string& client_order_id) const;

private:
    mutable std::mutex mutex_;
    OrderTable<bool> orders_;  // by client order id
};

}  // namespace kestrelon::trader
