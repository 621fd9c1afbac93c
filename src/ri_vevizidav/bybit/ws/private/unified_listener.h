#pragma once

// The unified listeners of a Bybit private client: each starts the client's raw listener of its topic and a task
// that turns every push into one list of unified records, forwarded on a channel of its own.
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>
//
// - Positions: a push converts whole or not at all (its first failing position is logged at ERROR and the push
//   dropped). Wallets: every coin of every account, in order.
// - The channel holds at most `channel_capacity` lists; while it is full the task waits (and the raw listener and
//   the connection behind it).
// - Dropping (or closing) the receiver ends the task and, through the raw listener, releases the topic. When the
//   raw stream ends, the task logs it once and ends, closing the channel, so the consumer sees the end.
// - Every call starts its own raw listener, channel and task; the task holds no reference to the client, and the
//   client may be dropped once the call has returned.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/bybit/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::bybit::ws::private_ {

template <class T>
using UnifiedStream = boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<T>>, zq_core::domain::GeneralError>>;

// The client's market must have positions.
UnifiedStream<zq_core::domain::UnifiedPosition> start_position_stream(const Client& client);
UnifiedStream<zq_core::domain::UnifiedBalance> start_wallet_stream(const Client& client);

}  // namespace ri_vevizidav::bybit::ws::private_
