#pragma once

// Internal to the hub: the cancel of a follower's copy of a leader's order that the hub decides on itself (the
// leader's order was refused, or is gone while its copy rests), through the follower's own strategy.

#include <string_view>

#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// Cancels `copy` through the follower's strategy; the caller holds the follower's lock. `of` names the leader's
// order ("the leader's refused order"): an INFO line before ("<prefix><why>: cancelling its copy <id>") and one
// once cancelled ("Cancelled the copy <id> of <of>"), an ERROR naming the answer when it was not.
platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::string_view why, std::string_view of);

}  // namespace kestrelon::server
