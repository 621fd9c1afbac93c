#pragma once

// The backtest's wait, at the end of each pass, for the trader's events to reach their handlers. The loops that
// hand fills and order updates to `on_trade` / `on_order_update` run beside the replay; a replay that needs no
// thread switch per row can reach its end before they have handed over the last fills, and the end of the
// pass would then end the run without them. The tallies see every event the loops see (they subscribe at the
// same moment); each loop counts what it has handed over.
//
//     auto catch_up = std::make_shared<TraderEventsCatchUp>(order_rx, trade_rx, market_rx, active_rx);
//     order_update_loop(..., catch_up->order_updates_handled);        // and the other three
//     co_await catch_up->wait(limit);                                  // at the end of a pass

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trade.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/async/time.h"
#include "zq_core/domain/unified_order.h"

namespace kestrelon::runtime {

using HandledCount = std::shared_ptr<std::atomic<std::uint64_t>>;

class TraderEventsCatchUp {
public:
    TraderEventsCatchUp(platform::async::BroadcastReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
                        platform::async::BroadcastReceiver<trader::Trade> trades,
                        platform::async::BroadcastReceiver<trader::MarketUpdate> market_updates,
                        platform::async::BroadcastReceiver<std::vector<trader::ActiveOrder>> active_orders);

    // Counted by the loops, one per event handed to its handler.
    const HandledCount order_updates_handled = std::make_shared<std::atomic<std::uint64_t>>(0);
    const HandledCount trades_handled = std::make_shared<std::atomic<std::uint64_t>>(0);
    const HandledCount market_updates_handled = std::make_shared<std::atomic<std::uint64_t>>(0);
    const HandledCount active_orders_handled = std::make_shared<std::atomic<std::uint64_t>>(0);

    // Waits until every event published so far has been handed over, at most `limit`.
    platform::async::Awaitable<void> wait(platform::async::Duration limit);

private:
    template <class T>
    struct Tally {
        platform::async::BroadcastReceiver<T> receiver;
        std::uint64_t published = 0;
        void count() {
            for (;;) {
                auto next = receiver.try_recv();
                if (next) {
                    ++published;
                } else if (next.error().kind == platform::async::TryRecvError::Kind::Lagged) {
                    published += next.error().skipped;
                } else {
                    return;
                }
            }
        }
    };
    bool caught_up() const;

    Tally<zq_core::domain::UnifiedOrderUpdate> order_updates_;
    Tally<trader::Trade> trades_;
    Tally<trader::MarketUpdate> market_updates_;
    Tally<std::vector<trader::ActiveOrder>> active_orders_;
};

}  // namespace kestrelon::runtime
