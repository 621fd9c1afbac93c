#pragma once

// Which of a follower's orders copies which of the leader's, so that a leader's cancel cancels the follower's own
// copy: the follower's client order id comes from the follower's answer to a mirrored `Open` or `Order`, the
// leader's from the leader's answer to the same request, the request's id joining the two. The leader's answer
// always comes after every follower's (the hub mirrors a request to its end before it reads on). At most
// `kRemembered` orders of each kind are kept, the oldest forgotten first.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/text/uuid.h"

namespace kestrelon::server {

class MirroredOrders {
public:
    static constexpr std::size_t kRemembered = 4096;

    // The follower's order placed for the leader's request `request`.
    void follower_placed(const platform::text::Uuid& request, std::string follower_order_id);
    // The leader's answer to `request`: the leader's order id, or none when the leader's order failed.
    void leader_answered(const platform::text::Uuid& request, const std::optional<std::string>& leader_order_id);
    // The follower's copy of the leader's order, when it has one.
    std::optional<std::string> copy_of(const std::string& leader_order_id) const;
    // The copy is gone (cancelled).
    void forget(const std::string& leader_order_id) { copies_.erase(leader_order_id); }

private:
    template <class Key>
    struct Bounded {
        std::unordered_map<Key, std::string> values;
        std::deque<Key> arrival;  // oldest first; may still name entries erased since

        void put(const Key& key, std::string value) {
            if (values.insert_or_assign(key, std::move(value)).second) arrival.push_back(key);
            while (arrival.size() > kRemembered) {
                values.erase(arrival.front());
                arrival.pop_front();
            }
        }
        void erase(const Key& key) { values.erase(key); }
    };

    Bounded<platform::text::Uuid> placed_;  // by the leader's request, until the leader's answer
    Bounded<std::string> copies_;           // by the leader's order id
};

}  // namespace kestrelon::server
