#pragma once

// Internal to the hub: the three forwarding loops of one follower. Its trades and market updates go to the
// hub's copy-trade channel as `CopyTradeUpdate` events with the follower's user id; its order updates go to its
// own strategy, one at a time, under the follower's lock or through its task while it carries out a request
// (order_handling.h). A follower stopped by its drawdown, or deleted, is forwarded until it has closed: the fills of
// its wind-down's closes, and what a deleted one did before it left, reach the leader too, and each order update it
// has handled is told to its wind-down (`FollowerEntry::handled`). One at the hub's end is forwarded no more
// (`forwards`); its
// channels are still read, sending and handling nothing, so that what its closing pushes meets a receiver. The
// loops end when it has closed (its `forwarding` stop: the trades and market updates published by then are still
// sent), when their channel closes, or when the copy-trade channel has no receiver. They read the follower's
// trader's own channels, which lose nothing: a loop that falls behind slows the follower's events down.

#include <memory>

#include "kestrelon/server/copy_trade_channel.h"
#include "kestrelon/server/follower_entry.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

void start_forwarding(platform::async::Executor ex, const std::shared_ptr<FollowerEntry>& entry,
                      trader::EventReceiver<records::Trade> trades,
                      trader::EventReceiver<trader::MarketUpdate> market_updates,
                      trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
                      const CopyTradeChannel& copy_trades);

}  // namespace kestrelon::server
