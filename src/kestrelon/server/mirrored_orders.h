#pragma once

// Which of a follower's orders copies which of the leader's, so that a leader's cancel cancels the follower's own
// copy: the follower's client order id comes from the follower's answer to a mirrored `Open` or `Order` (the order
// it placed, or the one it may have placed when the answer did not read), the leader's from the leader's answer to
// the same request, the request's id joining the two. The leader's answer always comes after the follower's (a
// follower acts on its queue of the leader's events in order, the answer queued after its request). A copy of a
// leader's order that was refused is handed back, for the hub to cancel. A copy whose cancel was not made (one whose
// placement went unanswered may not have landed yet; one the exchange kept refusing) is kept to be cancelled once it
// shows on the follower's account. The follower's opening copies are followed until they end, so that what one fills
// after the leader's close of its side (which found the copy still resting, and closed only what had filled), or
// after the leader's order was cancelled, is told: the follower then holds it beyond the leader. A copy that has ended
// is released at once; at most `kRemembered` orders of each kind are kept, the oldest forgotten first.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/uuid.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::server {

class MirroredOrders {
public:
    static constexpr std::size_t kRemembered = 4096;

    // A follower's order: its client order id and symbol.
    struct Copy {
        std::string order_id;
        zq_core::domain::CurrencyPair symbol;
    };

    // The follower's order placed for the leader's request `request`.
    void follower_placed(const platform::text::Uuid& request, Copy copy);
    // The leader's answer to `request`: the leader's order id, or none when the leader's order was refused. Returns
    // the follower's copy of a refused order, which stays on the follower's account unless it is cancelled.
    std::optional<Copy> leader_answered(const platform::text::Uuid& request,
                                        const std::optional<std::string>& leader_order_id);
    // The follower's copy of the leader's order, when it has one.
    std::optional<Copy> copy_of(const std::string& leader_order_id) const;
    // The copy is gone (cancelled).
    void forget(const std::string& leader_order_id) { copies_.erase(leader_order_id); }
    // The follower's order `order_id` has ended: no cancel of the leader's can reach it any more, so what joins it to
    // the leader's order is released, and one that has not been joined yet (a market order fills as its placement is
    // answered, before the hub records it) is not joined or followed at all.
    void copy_ended(const std::string& order_id);

    // The copy of a leader's order that is gone could not be cancelled: it is to be cancelled once it shows.
    void cancel_when_shown(Copy copy);
    // The follower's order `order_id` has shown on its account: the copy to cancel, once, when it is one of those.
    std::optional<Copy> shown(const std::string& order_id);
    // The copies waiting so to be cancelled.
    std::vector<Copy> awaiting_show() const;

    // The follower placed `copy`, an order of `side` that opens (not reduce-only).
    void opened(const Copy& copy, zq_core::domain::OrderSide side);
    // The follower carried out the leader's close of its position on `side` (Buy: its long) of `symbol`: what its
    // resting copies of that side fill from now on is beyond the close.
    void closed(const zq_core::domain::CurrencyPair& symbol, zq_core::domain::OrderSide side);
    // The leader's order `leader_order_id` was cancelled, and the follower is to cancel its copy `copy`: what the
    // copy fills from now on the leader does not hold.
    void leader_cancelled(const Copy& copy, const std::string& leader_order_id);
    // What an update of an opening copy filled beyond the leader, not told before: after the last close of its side
    // since the copy was placed, or after its leader's order was cancelled (`cancelled_leader`: that order's id;
    // `beyond`: all the copy filled since). None for every other update. A copy that ended is forgotten.
    struct LateFill {
        double quantity = 0;
        std::optional<std::string> cancelled_leader;
        double beyond = 0;
    };
    std::optional<LateFill> late_fill(const zq_core::domain::UnifiedOrderUpdate& update);

private:
    template <class Key, class Value>
    struct Bounded {
        std::unordered_map<Key, Value> values;
        std::deque<Key> arrival;  // oldest first; may still name entries erased since

        void put(const Key& key, Value value) {
            if (values.insert_or_assign(key, std::move(value)).second) arrival.push_back(key);
            // The keys erased since leave the order once they are as many as those held: it holds about what
            // `values` holds, and the oldest forgotten is the oldest held.
            if (arrival.size() > 2 * values.size() + 64) {
                std::erase_if(arrival, [&](const Key& held) { return !values.contains(held); });
            }
            while (values.size() > kRemembered && !arrival.empty()) {
                values.erase(arrival.front());
                arrival.pop_front();
            }
        }
        void erase(const Key& key) { values.erase(key); }
    };

    Bounded<platform::text::Uuid, Copy> placed_;  // by the leader's request, until the leader's answer
    Bounded<std::string, Copy> copies_;           // the follower's order, by the leader's order id
    Bounded<std::string, Copy> to_cancel_;        // by the follower's order id
    struct Opening {
        zq_core::domain::CurrencyPair symbol;
        zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
        double filled = 0;                   // as its updates told
        std::optional<double> told_beyond;   // after a close or cancel: what had filled then, or was told since
        std::optional<double> cancelled_at;  // what had filled when its leader's order was cancelled
        std::string leader_order_id;
    };
    Bounded<std::string, Opening> opening_;  // the follower's opening copies, by its order id
    // The follower's orders that ended lately, newest last: those the hub records after their end are left out.
    static constexpr std::size_t kEndedLately = 64;
    std::deque<std::string> ended_lately_;
    bool ended_lately(const std::string& order_id) const {
        return std::ranges::find(ended_lately_, order_id) != ended_lately_.end();
    }
};

}  // namespace kestrelon::server
