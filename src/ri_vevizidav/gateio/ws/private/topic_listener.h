#pragma once

// The position listener of a Gate.io private client: it subscribes "positions" for every contract on the client's
// connection and starts a task that delivers, in arrival order, every update of the market's positions channel
// ("futures.positions", "options.positions") that holds at least one position, whole.
//
//     auto pushes = co_await subscribe_positions(client);    // QueueReceiver<PositionPush> or WsError
//
// - The inbound receiver is taken before the subscription, so nothing pushed right after its confirmation is
//   missed; after a reconnection the connection subscribes again (signed anew).
// - Other channels and events, answers and pongs are skipped (a message that is not the market's envelope at all is
//   logged at DEBUG). An update of the channel that does not read is logged at WARN with the reader's message.
// - The topic is held, not owned: several listeners of one client share it, and the last to end unsubscribes it.
// - The channel holds at most `channel_capacity` pushes; while it is full the task waits, and with it the
//   connection: a slow consumer slows the stream, nothing is dropped.
// - Dropping (or closing) the receiver ends the task, which releases the topic. When the connection has ended for
//   good, the task logs it once and ends, closing the channel. The task holds the connection meanwhile.

#include <cstddef>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/gateio/models/ws_models.h"
#include "ri_vevizidav/gateio/ws/private/client.h"

namespace ri_vevizidav::gateio::ws::private_ {

inline constexpr std::size_t channel_capacity = 65535;

using ws_models::PositionPush;

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionPush>, WsError>> subscribe_positions(
    const Client& client);

}  // namespace ri_vevizidav::gateio::ws::private_
