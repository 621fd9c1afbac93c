#pragma once

// Internal to the hub: the cancel of a follower's copy of a leader's order (the leader cancelled it, or it was
// refused, or is gone while its copy rests), through the follower (Follower::cancel_copy).

#include <optional>
#include <string_view>

#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// Cancels `copy`; the caller holds the follower's lock. `of` names the leader's order ("the leader's refused order"),
// `why`, when given, why the hub cancels it: an INFO line before ("<prefix><why>: cancelling its copy <id>"). Once
// cancelled (at once, or once a refusal that may pass has let it go out again: the follower's requests waiting), INFO
// "Cancelled the copy <id> of <of>"; one that had ended before is said so by the follower (INFO). A copy the exchange
// does not know (its placement went unanswered: it may not have landed yet), and one whose cancel failed (or was not
// sent again before the follower was deleted or the run ended), are cancelled once they show on the follower's
// account: the first with INFO "The copy <id> is cancelled once it shows on the account", the second with the ERROR
// "Failed to cancel the copy <id> (<symbol>) of <of>: <why>; cancel it on the account". The entry outlives what its
// follower waits to send.
platform::async::Awaitable<void> cancel_copy(FollowerEntry& entry, const MirroredOrders::Copy& copy,
                                             std::optional<std::string_view> why, std::string_view of);

// A copy waiting to be cancelled once it shows that rests unchanged is told by no update, not even after an outage of
// the follower's order stream: after each recovery of the stream (what it missed read), those the account lists open
// are cancelled then (INFO "<prefix>The leader's order is gone and its copy is listed open on the account after the
// order stream's recovery: cancelling its copy <id>"). While copies wait so, the follower looks for a recovery every
// `look` (HeldCloseTimes) among its requests waiting, each look in its turn.

}  // namespace kestrelon::server
