#pragma once

// The raw position listener of a Binance user-data stream client: the raw listener of zq_core's topic listeners
// (zq_core/client/ws/topic_listener.h) without a topic, which forwards each account update that carries
// positions, in arrival order.
//
//     auto updates = co_await subscribe_positions(client);    // QueueReceiver<PositionUpdate> or WsError
//
// - Messages that do not read as the market's account update (other events, text that is not JSON) and updates
//   without positions are dropped without a log line; a binary message is read as its UTF-8 text.
// - Only messages received after the call are seen. The channel is unbounded: the stream never waits for a slow
//   consumer.
// - Dropping (or closing) the receiver ends the task. When the connection has ended for good, the task logs it
//   once and ends, closing the channel. The task holds the stream meanwhile, not the client.

#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/binance/ws/private/client.h"

namespace ri_vevizidav::binance::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<PositionUpdate>, WsError>> subscribe_positions(
    const Client& client);

}  // namespace ri_vevizidav::binance::ws::private_
