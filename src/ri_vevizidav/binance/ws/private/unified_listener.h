#pragma once

// The unified position listener of a Binance user-data stream client: the unified listener of zq_core's topic
// listeners (zq_core/client/ws/topic_listener.h) over the raw position listener.
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>
//
// - The futures (USD-M, COIN-M): each account update gives its positions as the event tells them
//   (models::event_into_unified): a position the event says is at 0 as closed, in event order, one list per update.
//   A position of a symbol the client's table lacks asks the market's list again, once (a symbol listed since), and
//   is read; one that still does not convert is logged at ERROR and left out. The leverage, which the event does not
//   carry, comes from a REST read of the positions (positionRisk) when a symbol's is not known or was read more than
//   a minute before: a read that fails is said at WARN and the positions are told without it; it never costs an
//   update.
// - The options: every update, whatever it carries, asks the REST side for all positions and gives the unified form
//   of the non-empty ones (a snapshot of the market's positions, not a change set); a failed request or conversion is
//   logged and gives no list for that update, a position in a symbol the table does not list is left out, with one
//   warning per symbol.
// - One update at a time, in order; updates that arrive meanwhile wait their turn and are never merged. Nothing
//   arrives before the first update after the call.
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
