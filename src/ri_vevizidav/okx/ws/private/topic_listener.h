#pragma once

// The position listener of an OKX private client: it subscribes "positions" for the market's "instType" on the
// client's connection and starts a task that delivers, in arrival order, every push of that channel and type that
// holds at least one position, whole.
//
//     auto pushes = co_await subscribe_positions(client);    // QueueReceiver<PositionPush> or WsError
//
// - The inbound receiver is taken before the subscription, so the snapshot OKX pushes right after its
//   acknowledgement is not missed; after a reconnection the connection resubscribes and OKX pushes it again.
// - Other channels, other instrument types, replies and "pong" are skipped. A push of the channel that does not
//   read is logged at WARN with the reader's message and skipped. A swap market's stream passes over the positions
//   of instruments its symbol information lacks (the other swap market's: OKX pushes both to "SWAP"), with one
//   INFO line for each instrument.
// - The topic is held, not owned: several listeners of one client share it, and the last to end unsubscribes it.
// - The channel holds at most `channel_capacity` pushes; while it is full the task waits, and with it the
//   connection: a slow consumer slows the stream, nothing is dropped.
// - Dropping (or closing) the receiver ends the task, which releases the topic. When the connection has ended for
//   good, the task logs it once and ends, closing the channel. The task holds the connection meanwhile.

#include <cstddef>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/okx/ws/private/client.h"
#include "ri_vevizidav/okx/models/ws_models.h"

namespace ri_vevizidav::okx::ws::private_ {

inline constexpr std::size_t channel_capacity = 65535;

using ws_models::PositionPush;

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client);

}  // namespace ri_vevizidav::okx::ws::private_
