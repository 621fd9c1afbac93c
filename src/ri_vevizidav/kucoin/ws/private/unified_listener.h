#pragma once

// The unified listeners of a KuCoin private client: each starts the client's raw listener (topic_listener.h) and a
// task that turns every record into a list of one unified record, forwarded on a channel of its own.
//
//     auto positions = co_await start_position_stream(client);   // futures: lists of one UnifiedPosition
//     auto balances = co_await start_wallet_stream(client);       // spot: lists of one UnifiedBalance
//
// - A position that does not convert (a contract listed after the client was built) is logged at WARN and left
//   out; the next one is delivered.
// - The channel holds at most `channel_capacity` lists; while it is full the task waits (and the raw listener and
//   the connection behind it).
// - Dropping (or closing) the receiver ends the task and, through the raw listener, releases the topic. When the
//   raw listener ends, the task logs it once and ends, closing the channel, so the consumer sees the end.
// - Every call starts its own raw listener, channel and task; the task holds no reference to the client, and the
//   client may be dropped once the call has returned. A start that fails leaves no task behind.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/kucoin/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::kucoin::ws::private_ {

template <class T>
using UnifiedStream = boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<T>>, zq_core::domain::GeneralError>>;

UnifiedStream<zq_core::domain::UnifiedPosition> start_position_stream(const Client& client);
UnifiedStream<zq_core::domain::UnifiedBalance> start_wallet_stream(const Client& client);

}  // namespace ri_vevizidav::kucoin::ws::private_
