#pragma once

// The unified position listener of a Binance user-data stream client: the unified listener of zq_core's topic
// listeners (zq_core/client/ws/topic_listener.h) over the raw position listener, whose conversion takes every
// update as a trigger, fetches all positions of the account in the market over REST and gives the unified form of
// the non-empty ones: each list is a snapshot of the market's positions, not a change set.
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>
//
// - One trigger, one request, at most one list (also an empty one), in trigger order; triggers that arrive during
//   a request wait their turn and are never merged. Nothing arrives before the first update after the call.
// - A failed request or conversion is logged and gives no list for that trigger. A position in a symbol the
//   symbol information (copied at the call) does not list is left out, with one warning per symbol.
// - Dropping (or closing) the receiver ends the task and, through its trigger channel, the raw listener's; a
//   request in progress is abandoned. When the raw stream ends, the task logs it once and ends, closing the
//   channel. The task holds no reference to the client, which may be dropped once the call has returned.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/binance/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client);

}  // namespace ri_vevizidav::binance::ws::private_
