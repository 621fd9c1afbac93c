#pragma once

// What a live trader received from the exchange and its reader never got: the order updates and executions left in
// its queues when it stopped, counted so that one line can say what a restart has to read back from the exchange.
// Bounded: the counts, and the first kNamedOrders orders by name; the other orders are only counted.
//
//     UndeliveredUpdates left;
//     left.add(update);                   // or left.add(fill), left.add(other_tally)
//     if (!left.empty()) warn(left.text());

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

class UndeliveredUpdates {
public:
    // How many orders the text names; the rest are counted.
    static constexpr std::size_t kNamedOrders = 10;

    // What is counted of an update: its order, and whether it tells a fill (an execution's, or a part known from its
    // figures). A sender keeps this much of the update it is sending, to count it if the send fails.
    struct Noted {
        std::string order;
        bool fill = false;
    };
    static Noted noted(const zq_core::domain::UnifiedOrderUpdate& update);

    // An order update not delivered.
    void add(const zq_core::domain::UnifiedOrderUpdate& update) { add(noted(update)); }
    void add(const Noted& update);
    // An execution not delivered: one fill.
    void add(const zq_core::domain::UnifiedFill& fill);
    void add(const UndeliveredUpdates& other);

    [[nodiscard]] bool empty() const { return updates_ == 0; }

    // "3 order updates (2 of them fills) of 2 orders: ex-1, ex-2".
    [[nodiscard]] std::string text() const;

private:
    void note(const std::string& order, bool fill);

    std::size_t updates_ = 0;
    std::size_t fills_ = 0;
    std::unordered_set<std::string> orders_;  // as long as what was left: what was in the queues
    std::vector<std::string> named_;
};

}  // namespace kestrelon::trader
