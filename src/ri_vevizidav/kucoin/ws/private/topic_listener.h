#pragma once

// The raw listeners of a KuCoin private client: they subscribe the market's topic (with "privateChannel") on the
// client's connection and start a task that delivers, in arrival order, the records of the topic's pushes.
//
//     auto positions = co_await subscribe_positions(client);   // futures: QueueReceiver<PositionPush> or WsError
//     auto balances = co_await subscribe_wallet(client);       // spot: QueueReceiver<WalletPush> or WsError
//
// - Only messages of type "message" on the market's topic are read: the welcome, pongs and acknowledgements are
//   skipped. A push of the topic that does not read is logged at WARN with the reader's message and skipped. On the
//   futures topic only changes of the market's positions are delivered (the position itself, with the push's
//   envelope texts); mark-price and funding-settlement events, told by what the push names, and positions on the
//   other futures market's contracts or on a contract no pair names (a dated one beside its pair's perpetual) are
//   passed over. On the balance topic only the changes of the market's account
//   ("relationEvent" "trade.hold" on spot) are delivered; a deposit to the main account is passed over.
// - The inbound receiver is taken before the subscription, so nothing pushed right after its acknowledgement is
//   missed; after a reconnection the connection resubscribes.
// - The topic is held, not owned: several listeners of one client share it, and the last to end unsubscribes it.
// - The channel holds at most `channel_capacity` records; while it is full the task waits, and with it the
//   connection: a slow consumer slows the stream, nothing is dropped.
// - Dropping (or closing) the receiver ends the task, which releases the topic. When the connection has ended for
//   good, the task logs it once and ends, closing the channel. The task holds the connection meanwhile.

#include <cstddef>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/kucoin/models/ws_position.h"
#include "ri_vevizidav/kucoin/models/ws_wallet.h"
#include "ri_vevizidav/kucoin/ws/private/client.h"

namespace ri_vevizidav::kucoin::ws::private_ {

inline constexpr std::size_t channel_capacity = 65535;

template <class Item>
using ListenerTask = boost::asio::awaitable<std::expected<platform::async::QueueReceiver<Item>, WsError>>;

ListenerTask<models::PositionPush> subscribe_positions(const Client& client);
ListenerTask<models::WalletPush> subscribe_wallet(const Client& client);

}  // namespace ri_vevizidav::kucoin::ws::private_
