/*
 * Compares each update's lag with the one last warned about, `said_`, which doubles as the mark of
 * being behind: zero means not behind.
 */
#include "kestrelon/runtime/push_lag.h"

#include <algorithm>

#include "kestrelon/runtime/log_target.h"
#include "platform/log/log.h"

namespace kestrelon::runtime {

namespace {

double seconds(PushLag::Clock::duration lag) { return std::chrono::duration<double>(lag).count(); }

}  // namespace

void PushLag::taken(Clock::time_point received, Clock::time_point now, std::size_t waiting) {
    const Clock::duration lag = std::max(now - received, Clock::duration::zero());
    if (behind()) {
        worst_ = std::max(worst_, lag);
        if (lag < kCaughtUpWithin) {
            KN_LOG_INFO(log_target,
                        "The run has caught up with the exchange's order pushes (it was {:.1f}s behind at most)",
                        seconds(worst_));
            said_ = worst_ = Clock::duration::zero();
            return;
        }
        // After a WARN at 6s, a lag of 11s stays silent and 12s warns again; one that falls to 3s
        // neither warns nor ends the time behind.
        if (lag < 2 * said_) return;
    } else if (lag <= kBehindAfter) {
        return;
    }
    KN_LOG_WARN(log_target,
                "The run is {}{:.1f}s behind the exchange's order pushes: on_order_update gets each order update that "
                "long after its push arrived, {} more waiting (the handlers are slower than the pushes; the exchange "
                "holds what does not fit)",
                behind() ? "now " : "", seconds(lag), waiting);
    // Set only after the WARN, whose text asks `behind()`: the first one of a time behind goes
    // without "now".
    said_ = lag;
    worst_ = std::max(worst_, lag);
}

}  // namespace kestrelon::runtime
