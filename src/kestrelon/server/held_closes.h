#pragma once

// Internal to the hub: the leader's closes a follower carries out, and those it holds back while its books cannot
// be read. While the follower's order stream is behind its account (down, or up again with what it missed not read
// yet), its books are not what its copies hold: a close is sent once what the exchange says its orders did (its
// copies' exits' fills) is booked (settle_books), and what the close did is asked after it, so that its copies' exits
// are cut to what is left. What the exchange says is asked once (one request, never a wait of the reads' schedule, so
// that the leader's next request, the follower's stop and its deletion come at once). When that cannot be read, the
// close is held back (one WARNING saying what was refused: the stream, or the reads of what it missed), the exits the
// follower knows of the copies it closes are cancelled (Follower::cancel_unverified_exits: what their copies hold is
// not known, and an exit of a whole copy could sell the account's own coins), and it is sent, sized from what the
// exchange then says, as soon as the books can be read: once the stream's recovery has read what it missed, or the
// follower's own asking succeeds (`retry`), each looked at on the follower's own times, whatever the leader sends
// meanwhile. A later close of the same side takes it along. Before the follower acts on the leader's next order of the
// symbol it is tried once more, and given up when it still cannot be sent (its books would then mix it with the new
// copy), and so is one left when the follower leaves the table other than by its stop (whose close takes what the
// copies hold): each given up is an ERROR naming the follower and what it holds.
//
//     co_await carry_out_close(entry, close);          // the follower's task, in a request (while_requesting)
//     co_await retry_held_closes(entry);               // the same, while some are held, now and then
//     co_await give_up_held_closes(entry, "...");      // before the next order of the symbol, when the follower leaves

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kestrelon/runtime/strategy_request.h"
#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

// When the follower's task next looks at its held closes; none while it holds none.
std::optional<std::chrono::steady_clock::time_point> next_held_close_look(const FollowerEntry& entry);

// The leader's close (a held close of its symbol and side taken along), sent or held back. The caller holds the
// follower's lock as its task in a request (while_requesting).
platform::async::Awaitable<void> carry_out_close(FollowerEntry& entry, runtime::request::Close close);

// Sends the held closes whose books can be read now, as carry_out_close does: at once once the stream's recovery has
// read what it missed, else when the follower's own ask is due (the next one a doubled wait later). The next look is
// due `look` later. The caller holds the follower's lock as its task in a request.
platform::async::Awaitable<void> retry_held_closes(FollowerEntry& entry);

// Tries the held closes of `symbol` (all: none) once more, and gives up those that still cannot be sent, one ERROR
// each ("... was not sent: <why> <when>; the follower holds ..."). The caller holds the follower's lock; `try_first`
// false gives them up at once (the follower is leaving).
platform::async::Awaitable<void> give_up_held_closes(FollowerEntry& entry,
                                                     std::optional<zq_core::domain::CurrencyPair> symbol,
                                                     std::string_view when, bool try_first = true);

}  // namespace kestrelon::server
