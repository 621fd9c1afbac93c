#pragma once

// Internal to the hub: how a follower's order updates are handled (booked by its strategy, its copies' exits cut to
// what they hold, a copy of a leader's order that is gone cancelled as it shows, the wind-down told of each end), one
// at a time and in the order its trader published them, and its requests waiting to be sent again sent as they fall
// due (waiting_requests.h), each in its turn: under the follower's lock, or, while the follower's task carries out a
// request under that lock, by that task between the request's steps, so that what can be done without the request's
// answer is done at once rather than once the request is done (a placement may wait 10 s for its answer, and an
// exit's fill meanwhile leaves the other exits of its copy resting for more than it holds).
//
//     co_await take_turn(entry, update);              // the order-update loop: each update in turn
//     co_await take_turn(entry, due);                 // the follower's runner: each request that falls due
//     co_await while_requesting(entry, request());    // the follower's task, holding the lock
//     co_await settle_books(entry, symbol);           // its order stream behind: what the exchange says, booked

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// How long a wait for the follower's order updates to be handled lasts at most.
inline constexpr std::chrono::seconds kBooksLimit{10};

// Handles one order update of the follower. The caller holds the follower's lock, or is its task in a request.
platform::async::Awaitable<void> handle_order_update(FollowerEntry& entry, zq_core::domain::UnifiedOrderUpdate update);

// One turn of the follower (an order update, from its order-update loop; a request due to be sent again, from its
// runner): handed to the follower's task while it carries out a request (one that begins while this waits for the
// lock takes it too), else taken under the follower's lock.
platform::async::Awaitable<void> take_turn(FollowerEntry& entry, FollowerTurn turn);

// The follower's runner: each of its requests waiting to be sent again, taken in turn as it falls due, until the
// follower has left the table.
platform::async::Awaitable<void> send_when_due(std::shared_ptr<FollowerEntry> entry);

// An update the loop takes and does not handle (the follower forwards no more): counted as handled.
void passed_over(FollowerEntry& entry);

// Carries out `request` for the follower's task, which holds the follower's lock. The turns that come meanwhile are
// taken as they come, between the request's steps (on the task's strand: never beside them), except
// those of an order whose placement has not been answered yet and the exits made of it (the follower's books take a
// placed order's records after its answer), and the later updates of their orders: those wait until the placement is
// answered, handled at the latest once the request is done, in their order. Whatever was handed over is handled
// before this ends.
platform::async::Awaitable<void> while_requesting(FollowerEntry& entry, platform::async::Awaitable<void> request);

// Until every order update the follower's trader had published when this is called has been handled (those that
// waited for a placement answered since are handled first), at most `limit`; true once they have.
platform::async::Awaitable<bool> updates_handled(FollowerEntry& entry,
                                                 std::chrono::steady_clock::duration limit = kBooksLimit);

// While the follower's order stream is behind its account (down, or not read since), its books are not what the
// exchange says: what changed on its orders of `symbol` meanwhile is asked of the exchange (Follower::catch_up) and
// waited for until it is booked (updates_handled), its copies' exits cut with it. Nothing to do while the stream is
// up. Why it could not be read, else none. Asked once, unless `ask_again` (a follower that has left the table, whose
// waits stand in no request's way): a request that waits for it holds up the leader's next ones, and its caller asks
// again on its own times. The caller holds the follower's lock only as its task in a request (while_requesting),
// which books what comes meanwhile; elsewhere not, for the order-update loop takes it.
platform::async::Awaitable<std::optional<std::string>> settle_books(FollowerEntry& entry,
                                                                    const zq_core::domain::CurrencyPair& symbol,
                                                                    bool ask_again = false);

}  // namespace kestrelon::server
