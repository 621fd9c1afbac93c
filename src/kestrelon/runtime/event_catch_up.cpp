/*
 * Holds a backtest pass open until the handler loops have caught up, by comparing the events
 * published on four channels with the counts those loops raise.
 */
#include "kestrelon/runtime/event_catch_up.h"

namespace kestrelon::runtime {

using namespace std::chrono_literals;

TraderEventsCatchUp::TraderEventsCatchUp(
    platform::async::BroadcastReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
    platform::async::BroadcastReceiver<trader::Trade> trades,
    platform::async::BroadcastReceiver<trader::MarketUpdate> market_updates,
    platform::async::BroadcastReceiver<std::vector<trader::ActiveOrder>> active_orders)
    : order_updates_{std::move(order_updates)},
      trades_{std::move(trades)},
      market_updates_{std::move(market_updates)},
      active_orders_{std::move(active_orders)} {}

bool TraderEventsCatchUp::caught_up() const {
    return order_updates_handled->load() >= order_updates_.published && trades_handled->load() >= trades_.published &&
           market_updates_handled->load() >= market_updates_.published &&
           active_orders_handled->load() >= active_orders_.published;
}

platform::async::Awaitable<void> TraderEventsCatchUp::wait(platform::async::Duration limit) {
    // Each channel is drained once, before the loop, which fixes the target: with 5 published and
    // 3 handled it sleeps until 5 are handled, and events arriving later do not prolong the wait.
    // Reaching the deadline returns just as catching up does.
    order_updates_.count();
    trades_.count();
    market_updates_.count();
    active_orders_.count();
    const auto deadline = platform::async::Clock::now() + limit;
    while (!caught_up() && platform::async::Clock::now() < deadline) co_await platform::async::sleep(1ms);
}

}  // namespace kestrelon::runtime
