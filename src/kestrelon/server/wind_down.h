#pragma once

// Internal to the hub: what a follower that leaves the table does to its account. A follower stopped by its
// drawdown is wound down (its own orders cancelled, what its copies hold closed, and each of those orders followed to
// its end); a deleted one has the exits the exchange made of its copies cancelled.

#include <chrono>
#include <memory>

#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// The stopped follower's wind-down. Its own open orders on the symbols it traded (its copies and the exits the
// exchange made of them) are cancelled at once, each under its lock (while its order stream is behind, after what its
// orders did meanwhile has been asked of the exchange once and booked): those the account lists, or, while the list is
// refused, those its trader knows as open, by their ids, and then those the list names once it is asked again as a
// cancel is sent again (one ERROR when it stays unread). A cancel the exchange refuses as an order it has not open,
// which cannot be read back, is one that has ended (its fill not known), never named as an order to cancel. Then what
// its orders did is asked again, as the stream's recovery asks it (while the stream is behind), or its orders that its
// trader believes open but the account no longer lists (ended while its order stream was down) asked of the exchange,
// their fills booked; then what its copies hold there closed with reduce-only market orders, each outcome logged.
// Where what its orders did could not be read, nothing is sent: one ERROR per position names it with what its books
// hold and what its copies whose ends it was not told may hold besides. It ends
// once the follower's order-update loop has handled the end of each order it cancelled or placed, a close whose
// placement may have been sent included (known by its client order id): their fills are booked and reach the leader.
// An end the follower's order stream has not told within `limit` (the stream was down, the placement's answer was
// lost) is asked of the exchange and handed to the order updates as the stream would have, up to `kEndLookups` times,
// `limit` apart; what is still not known then is said at WARNING, and the follower is closed without it.
inline constexpr int kEndLookups = 3;
platform::async::Awaitable<void> wind_down(std::shared_ptr<FollowerEntry> entry,
                                           std::chrono::steady_clock::duration limit);

// What the deleted follower does before it is closed. What it did before it left is booked (and so told to the
// leader): while its order stream is behind its account, what its orders did meanwhile is asked of the exchange
// (settle_books, once on each symbol it traded), and what its trader had published is waited for until it is handled
// (at most kBooksLimit). Then the exits still resting on its account (the take-profits and stop-losses the exchange
// made of its copies' fills) are cancelled, each logged: once the follower no longer counts its copies, they would sell
// from the account's position. A list that is refused has those it knows cancelled by their ids at once, and is asked
// again for those it does not (one ERROR when it stays unread). Then what could not be read before is asked again as
// the stream's recovery asks it (a WARNING for a symbol still unread), and booked. Its copies and positions stay as
// they are. Not under the follower's lock but for its cancels: the order-update loop takes it to book.
platform::async::Awaitable<void> end_deleted(FollowerEntry& entry);

}  // namespace kestrelon::server
