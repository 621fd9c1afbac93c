#pragma once

// The unified position listener of an OKX private client: it starts the client's position listener and a task that
// turns every push into one list of unified positions (the market's conversion), forwarded on a channel of its own.
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>
//
// - A position of an instrument the client's table lacks (listed since the stream opened) asks the market's list
//   again, once (PrivateClient::symbols_listing), and is read. A position that still does not convert (an
//   instrument the list does not hold, an unknown side or margin mode) is logged at ERROR and left out of an update,
//   the update's others delivered; it costs a snapshot its whole page, which is never handed on as one of part of
//   the account's positions.
// - A snapshot ("eventType" "snapshot", whole once its last page has come) tells every position the account holds:
//   a position the stream told held that it lacks is told closed, its figures at nothing (an empty snapshot after a
//   reconnection closes what was closed while the stream was down).
// - A record older than what the stream told of its position (instrument, margin mode and side; by its "uTime", then
//   its "pTime"), or that one pushed again, is left out at DEBUG (zq_core/client/ws/told_order.h); in a snapshot its
//   position is held all the same.
// - The channel holds at most `channel_capacity` lists; while it is full the task waits (and the position listener
//   and the connection behind it).
// - Dropping (or closing) the receiver ends the task and, through the position listener, releases the topic. When
//   the position listener ends, the task logs it once and ends, closing the channel, so the consumer sees the end.
// - Every call starts its own position listener, channel and task; the task holds no reference to the client, and
//   the client may be dropped once the call has returned.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/okx/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::okx::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client);

}  // namespace ri_vevizidav::okx::ws::private_
