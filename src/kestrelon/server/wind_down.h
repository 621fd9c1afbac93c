#pragma once

// Internal to the hub: what a follower that leaves the table does to its account. A follower stopped by its
// drawdown is wound down (its own orders cancelled, what its copies hold closed, and each of those orders followed to
// its end); a deleted one has the exits the exchange made of its copies cancelled.

#include <chrono>
#include <memory>

#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// The stopped follower's wind-down, under its lock: its own open orders on the symbols it traded (its copies and the
// exits the exchange made of them) cancelled (while its order stream is behind, once what its orders did meanwhile is
// booked from the exchange; the list of them asked again as a cancel is sent again, and when it stays unread those its
// trader knows as open cancelled by their ids, one ERROR naming what it could not cancel); its orders that its trader
// believes open but the account no longer lists (ended while its order stream was down) asked of the exchange, their
// fills booked; then what its copies hold there closed with reduce-only market orders, each outcome logged. It ends
// once the follower's order-update loop has handled the end of each order it cancelled or placed, a close whose
// placement may have been sent included (known by its client order id): their fills are booked and reach the leader.
// An end the follower's order stream has not told within `limit` (the stream was down, the placement's answer was
// lost) is asked of the exchange and handed to the order updates as the stream would have, up to `kEndLookups` times,
// `limit` apart; what is still not known then is said at WARNING, and the follower is closed without it.
inline constexpr int kEndLookups = 3;
platform::async::Awaitable<void> wind_down(std::shared_ptr<FollowerEntry> entry,
                                           std::chrono::steady_clock::duration limit);

// What the deleted follower did before it left, booked (and so told to the leader) before it is closed: while its
// order stream is behind its account, what its orders did meanwhile is asked of the exchange (settle_books, on each
// symbol it traded); then what its trader had published is waited for until it is handled (at most kBooksLimit).
// Not under the follower's lock: the order-update loop takes it to book them.
platform::async::Awaitable<void> settle_before_leaving(FollowerEntry& entry);

// The deleted follower's exits still resting on its account (the take-profits and stop-losses the exchange made of
// its copies' fills), cancelled under its lock, each logged: once the follower no longer counts its copies, they
// would sell from the account's position (a list that stays unread: those it knows cancelled by their ids, one ERROR).
// Its copies and positions stay as they are.
platform::async::Awaitable<void> cancel_exits(FollowerEntry& entry);

}  // namespace kestrelon::server
