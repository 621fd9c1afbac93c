#pragma once

// A trader's events. Each kind travels on a channel of its own (`EventChannel`), which every subscriber reads
// itself: a subscriber gets every event published after it subscribed, in order, and nothing is ever dropped for
// one that falls behind. Beside them, a trader may publish every event on one stream in publication order: a run
// that feeds the trader and delivers its events itself (a backtest) reads this stream between the candles it
// feeds, so every event a candle or a handler causes reaches its handler before the next candle, in the order the
// trader published it. Nothing is put on it while nobody listens.
//
//     EventChannel<UnifiedOrderUpdate> updates(capacity);
//     auto rx = updates.subscribe();
//     co_await updates.wait_and_send(update);      // the order stream: waits while `capacity` events are held
//     EventSender<Trade> trades(capacity, in_order);
//     trades.send(trade);                          // never waits; on `in_order` too when it has a receiver

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/trade.h"
#include "platform/async/backpressured_broadcast.h"
#include "platform/async/broadcast.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

// Equity, then available balance.
using MarketUpdate = std::pair<statistics::ValueWithTime, statistics::ValueWithTime>;

using TraderEvent = std::variant<zq_core::domain::UnifiedOrderUpdate, Trade, MarketUpdate, ActiveOrderList>;

template <class T>
class EventReceiver;

// A subscription to an event channel that takes no events (nothing is held for it): each `subscribe()` gives a
// receiver of the events published from then on.
template <class T>
class EventSubscription {
public:
    explicit EventSubscription(platform::async::InactiveReceiver<T> idle) : idle_(std::move(idle)) {}
    [[nodiscard]] EventReceiver<T> subscribe() const { return EventReceiver<T>(idle_.activate()); }

private:
    platform::async::InactiveReceiver<T> idle_;
};

// A subscriber's end of an event channel. Receive errors read as the broadcast's: "channel closed" once the
// trader is gone and every event it published has been taken (there is no lag).
template <class T>
class EventReceiver {
public:
    explicit EventReceiver(platform::async::BackpressuredReceiver<T> receiver) : receiver_(std::move(receiver)) {}

    platform::async::Awaitable<std::expected<T, platform::async::RecvError>> recv() {
        auto next = co_await receiver_.recv();
        if (!next) co_return std::unexpected(platform::async::RecvError::closed());
        co_return std::move(*next);
    }

    // The next event if one is there, without waiting.
    std::optional<T> try_recv() { return receiver_.try_recv(); }

    // Events published to this subscriber and not taken yet.
    [[nodiscard]] std::size_t len() const { return receiver_.len(); }

    // A subscription to the same channel that holds nothing; this receiver goes on as it was.
    [[nodiscard]] EventSubscription<T> subscription() const { return EventSubscription<T>(receiver_.deactivate()); }

private:
    platform::async::BackpressuredReceiver<T> receiver_;
};

// One kind of a trader's events, on a back-pressured broadcast. `send` never waits: it is for steps that must not
// (a trader operation a subscriber may itself be waiting for); beyond `capacity` the channel grows. The trader's
// order stream uses `wait_and_send`, so a subscriber that falls behind slows the stream instead of losing updates.
// Copies share the channel; once every copy is gone, subscribers get what is left, then "channel closed".
template <class T>
class EventChannel {
public:
    explicit EventChannel(std::size_t capacity) {
        auto [tx, idle] = platform::async::backpressured_broadcast<T>(capacity);
        tx_.emplace(std::move(tx));
        subscription_.emplace(std::move(idle));
    }

    // A receiver of the events published from now on.
    [[nodiscard]] EventReceiver<T> subscribe() const { return subscription_->subscribe(); }

    [[nodiscard]] std::size_t receiver_count() const { return tx_->receiver_count(); }

    // How many values were published so far (each to every subscriber of its time): a subscriber since before the
    // first has had them all once it has taken that many.
    [[nodiscard]] std::uint64_t published() const { return published_->load(); }

    // Publishes at once to every subscriber; fails, with the value, only when there is none.
    std::expected<std::size_t, platform::async::SendError<T>> send(T value) const {
        auto pushed = tx_->push(std::move(value));
        if (!pushed) return std::unexpected(platform::async::SendError<T>{std::move(pushed.error().value)});
        published_->fetch_add(1);
        return *pushed;
    }

    // Publishes once fewer than `capacity` events are held; fails at once, with the value, when there is no
    // subscriber.
    platform::async::Awaitable<std::expected<void, platform::async::SendError<T>>> wait_and_send(T value) {
        if (tx_->receiver_count() == 0) co_return std::unexpected(platform::async::SendError<T>{std::move(value)});
        auto sending = tx_->send(std::move(value));
        auto sent = co_await std::move(sending);  // fails only once no receiver of any kind is left: never here
        if (!sent) co_return std::unexpected(platform::async::SendError<T>{std::move(sent.error().value)});
        published_->fetch_add(1);
        co_return std::expected<void, platform::async::SendError<T>>{};
    }

private:
    // Optional only so that the pair can be taken apart in the constructor; always set.
    std::optional<platform::async::BackpressuredSender<T>> tx_;
    std::optional<EventSubscription<T>> subscription_;
    std::shared_ptr<std::atomic<std::uint64_t>> published_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// Publishes one kind of event on its own channel and on the trader's in-order stream; never waits.
template <class T>
class EventSender {
public:
    EventSender(std::size_t capacity, platform::async::BroadcastSender<TraderEvent> in_order)
        : channel_(capacity), in_order_(std::move(in_order)) {}

    std::size_t receiver_count() const { return channel_.receiver_count() + in_order_.receiver_count(); }

    // Fails, with the value, only when nobody listens on either.
    std::expected<std::size_t, platform::async::SendError<T>> send(T value) const {
        std::size_t reached = 0;
        if (in_order_.receiver_count() > 0) {
            // Copied only when the kind's own channel has a subscriber too.
            if (channel_.receiver_count() == 0) {
                auto sent = in_order_.send(TraderEvent(std::in_place_type<T>, std::move(value)));
                if (sent) return *sent;
                return std::unexpected(platform::async::SendError<T>{std::get<T>(std::move(sent.error().value))});
            }
            if (auto sent = in_order_.send(TraderEvent(std::in_place_type<T>, value))) reached = *sent;
        }
        auto sent = channel_.send(std::move(value));
        if (!sent && reached > 0) return reached;
        return sent;
    }

    EventReceiver<T> subscribe() const { return channel_.subscribe(); }

private:
    EventChannel<T> channel_;
    platform::async::BroadcastSender<TraderEvent> in_order_;
};

}  // namespace kestrelon::trader
