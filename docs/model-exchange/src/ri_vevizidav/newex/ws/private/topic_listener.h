#pragma once

// The raw position listener of a Newex private client, on the kit's (zq_core/client/ws/topic_listener.h): it holds
// "positions" (the model's API: rewrite) on the client's connection and delivers every push of that topic with at least
// one record that reads, whole. The exchange's own: the topic and how its pushes are told from the rest (their head).
//
//     auto pushes = co_await subscribe_positions(client);    // QueueReceiver<PositionPush> or WsError

#include <cstddef>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/newex/models/stream.h"
#include "ri_vevizidav/newex/ws/private/client.h"

namespace ri_vevizidav::newex::ws::private_ {

inline constexpr std::size_t channel_capacity = 65535;

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<models::PositionPush>, WsError>>
subscribe_positions(const Client& client);

}  // namespace ri_vevizidav::newex::ws::private_
