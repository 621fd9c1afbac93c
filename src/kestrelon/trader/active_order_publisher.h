#pragma once

// The task that publishes a trader's active orders on the wall clock, shared by the local and the exchange trader.
//
//     auto task = spawn_owned(executor, publish_active_orders(period, orders, channel, log_target), "name");

#include <chrono>
#include <string_view>

#include <boost/asio/this_coro.hpp>

#include "kestrelon/trader/active_order.h"
#include "platform/async/executor.h"
#include "platform/async/time.h"
#include "platform/log/log.h"

namespace kestrelon::trader {

// Publishes the strategy's active orders on `tx` (an EventChannel or an EventSender) every period, the first at
// once, while anyone listens. Runs until cancelled.
template <class Sender>
platform::async::Awaitable<void> publish_active_orders(std::chrono::milliseconds period, SharedActiveOrders orders,
                                                       Sender tx, std::string_view log_target) {
    const platform::async::Executor executor = co_await boost::asio::this_coro::executor;
    platform::async::Interval interval(executor, period);
    for (;;) {
        co_await interval.tick();
        if (tx.receiver_count() == 0) continue;
        if (auto sent = tx.send(orders->snapshot()); !sent) {
            KN_LOG_ERROR(log_target, "Failed to forward active orders: {}", sent.error().display());
        }
    }
}

}  // namespace kestrelon::trader
