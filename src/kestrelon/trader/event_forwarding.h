#pragma once

// The subscriber side of a trader's event channels, shared by the local and the exchange trader: each
// subscription gets a channel of its own, fed by a forwarding task from the trader's channel; and the task that
// publishes the active orders on the wall clock.
//
//     auto rx = subscribe_forwarded(executor, trader_channel.subscribe(), capacity, texts, log_target, "name");

#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "kestrelon/trader/active_order.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"

namespace kestrelon::trader {

// What a forwarding task logs when it cannot go on: the receive text is followed by the channel's error and
// `receive_suffix`, the forward text by the channel's error.
struct ForwardTexts {
    std::string_view receive_failed;
    std::string_view forward_failed;
    std::string_view receive_suffix = {};
};

// Copies the trader's events to one subscriber's channel. A lag is logged at WARN and forwarding goes on with
// the oldest event still held (ending there would lose every later fill as well); it ends, with an ERROR line,
// when the trader's channel closes (the trader is gone) or the subscriber dropped its receiver.
template <class T>
platform::async::Awaitable<void> forward_events(platform::async::BroadcastReceiver<T> from,
                                                platform::async::BroadcastSender<T> to, ForwardTexts texts,
                                                std::string_view log_target) {
    for (;;) {
        auto next = co_await from.recv();
        if (!next) {
            if (next.error().kind == platform::async::RecvError::Kind::Lagged) {
                KN_LOG_WARN(log_target, "{}{}{}", texts.receive_failed, next.error().display(), texts.receive_suffix);
                continue;
            }
            KN_LOG_ERROR(log_target, "{}{}{}", texts.receive_failed, next.error().display(), texts.receive_suffix);
            co_return;
        }
        if (auto sent = to.send(std::move(*next)); !sent) {
            KN_LOG_ERROR(log_target, "{}{}", texts.forward_failed, sent.error().display());
            co_return;
        }
    }
}

// A new channel of `capacity` fed from `from` by a detached forwarding task; its receiver.
template <class T>
platform::async::BroadcastReceiver<T> subscribe_forwarded(platform::async::Executor executor,
                                                          platform::async::BroadcastReceiver<T> from,
                                                          std::size_t capacity, ForwardTexts texts,
                                                          std::string_view log_target, std::string name) {
    auto [client_tx, client_rx] = platform::async::broadcast<T>(capacity);
    platform::async::spawn(std::move(executor),
                           forward_events<T>(std::move(from), std::move(client_tx), texts, log_target),
                           std::move(name));
    return std::move(client_rx);
}

// Publishes the strategy's active orders on `tx` (a BroadcastSender or an EventSender) every period, the first at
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
