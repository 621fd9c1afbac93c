#pragma once

// How far a live run's order updates reach `on_order_update` behind the exchange's pushes, said while it lasts: each
// update carries when its push reached the trader (UnifiedOrderUpdate::received), and the order-update loop tells
// this watch when the update's turn came. Behind by more than kBehindAfter, one WARN says how far and how many
// updates wait ("The run is 7.2s behind the exchange's order pushes: ..."), and another each time that doubles; once
// an update comes within kCaughtUpWithin of its push, one INFO says the run has caught up and how far behind it was at
// most. Log target "kestrelon::runtime".

#include <chrono>
#include <cstddef>

namespace kestrelon::runtime {

class PushLag {
public:
    using Clock = std::chrono::steady_clock;

    // More than this behind, the run says so.
    static constexpr std::chrono::seconds kBehindAfter{5};
    // Within this of its push, an update ends a time behind.
    static constexpr std::chrono::seconds kCaughtUpWithin{1};

    // An update whose push reached the trader at `received` had its turn at `now`, with `waiting` more updates
    // behind it.
    void taken(Clock::time_point received, Clock::time_point now, std::size_t waiting);

    // Whether the run is in a time behind (said and not caught up yet).
    [[nodiscard]] bool behind() const { return said_ > Clock::duration::zero(); }

private:
    Clock::duration said_{};   // how far behind the last WARN said; zero: not behind
    Clock::duration worst_{};  // the most behind of this time behind
};

}  // namespace kestrelon::runtime
