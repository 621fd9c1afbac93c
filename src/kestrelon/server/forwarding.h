#pragma once

// Internal to the hub: the three forwarding loops of one follower. Its trades and market updates go to the
// hub's copy-trade channel as `CopyTradeUpdate` events with the follower's user id; its order updates go to its
// own strategy, under the follower's lock. Once the follower has left the table the loops still read its
// channels, sending and handling nothing, so that what its wind-down and closing push (the fills of its closed
// position) meets a receiver; they end when it has closed (its `forwarding` stop), when their channel closes, or
// when the copy-trade channel has no receiver. They read the follower's trader's own channels, which lose nothing:
// a loop that falls behind slows the follower's events down.

#include <memory>

#include "kestrelon/runtime/copy_trade_update.h"
#include "kestrelon/server/follower_entry.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"

namespace kestrelon::server {

void start_forwarding(platform::async::Executor ex, const std::shared_ptr<FollowerEntry>& entry,
                      trader::EventReceiver<records::Trade> trades,
                      trader::EventReceiver<trader::MarketUpdate> market_updates,
                      trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
                      const platform::async::BroadcastSender<runtime::CopyTradeUpdate>& copy_trades);

}  // namespace kestrelon::server
