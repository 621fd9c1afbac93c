#pragma once

// The raw listeners of a Bybit private client: each subscribes one topic ("position" or "wallet") on the client's
// connection and starts a task that delivers, in arrival order, every inbound push of that topic, keeping the
// market's own records; a push left without records is dropped. A record that does not read costs only itself:
// it is logged at WARN ("[id]: A position record (BTCUSDT) of the push was not read: <why>") and the others go on.
// The topic's record and log texts are the only difference between the two.
//
//     auto positions = co_await subscribe_positions(client);    // QueueReceiver<PositionPush> or WsError
//
// - The inbound receiver is taken before the subscription, so nothing pushed after the confirmation is missed.
// - The topic is held, not owned: several listeners of one client share it, and the last to end unsubscribes it.
// - The channel holds at most `channel_capacity` pushes; while it is full the task waits, and with it the
//   connection: a slow consumer slows the stream, nothing is dropped.
// - Dropping (or closing) the receiver ends the task, which releases the topic. When the connection has ended for
//   good, the task logs it once and ends, closing the channel. The task holds the connection meanwhile.

#include <cstddef>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/wallet.h"
#include "ri_vevizidav/bybit/ws/private/client.h"

namespace ri_vevizidav::bybit::ws::private_ {

inline constexpr std::size_t channel_capacity = 65535;

using PositionPush = models::PrivateWsResponse<models::Position>;
using WalletPush = models::PrivateWsResponse<models::GetBalanceFullData>;

template <class T>
using ListenerTask = boost::asio::awaitable<std::expected<platform::async::QueueReceiver<T>, WsError>>;

// The client's market's positions; the client's market must have positions.
ListenerTask<PositionPush> subscribe_positions(const Client& client);
// Every wallet push with at least one account.
ListenerTask<WalletPush> subscribe_wallets(const Client& client);

}  // namespace ri_vevizidav::bybit::ws::private_
