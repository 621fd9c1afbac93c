/*
 * Makes a position channel that has already ended: the sender is destroyed on return and only the
 * receiver is handed out.
 */
#include "ri_vevizidav/paradigm/ws/private/topic_listener.h"

namespace ri_vevizidav::paradigm::ws::private_ {

platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>> ended_position_channel() {
    auto [sender, receiver] = platform::async::unbounded_queue<std::vector<zq_core::domain::UnifiedPosition>>();
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(receiver);  // the sender ends here
}

}  // namespace ri_vevizidav::paradigm::ws::private_
