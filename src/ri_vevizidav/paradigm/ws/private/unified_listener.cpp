/*
 * Answers a request for positions with an already ended channel; the client is ignored and the
 * error branch is never taken.
 */
#include "ri_vevizidav/paradigm/ws/private/unified_listener.h"

#include "ri_vevizidav/paradigm/ws/private/topic_listener.h"

namespace ri_vevizidav::paradigm::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client&) {
    co_return ended_position_channel();
}

}  // namespace ri_vevizidav::paradigm::ws::private_
