#pragma once

// Paradigm's stream carries no position topic: a position listener's channel is closed as it is made, so its
// receiver sees the end at once and nothing is ever subscribed.

#include <vector>

#include "platform/async/queue.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::paradigm::ws::private_ {

platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>> ended_position_channel();

}  // namespace ri_vevizidav::paradigm::ws::private_
