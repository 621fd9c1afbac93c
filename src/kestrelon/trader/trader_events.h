#pragma once

// A trader's events as one stream in publication order, beside the four channels of one kind each. A run that
// feeds the trader and delivers its events itself (a backtest) reads this stream between the candles it feeds,
// so every event a candle or a handler causes reaches its handler before the next candle, in the order the
// trader published it. Nothing is put on it while nobody listens.
//
//     EventSender<Trade> trades(broadcast<Trade>(capacity).first, in_order);
//     trades.send(trade);   // on the trades channel, and on `in_order` when it has a receiver

#include <expected>
#include <utility>
#include <variant>
#include <vector>

#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/trade.h"
#include "platform/async/broadcast.h"
#include "zq_core/domain/unified_order.h"

namespace kestrelon::trader {

// Equity, then available balance.
using MarketUpdate = std::pair<statistics::ValueWithTime, statistics::ValueWithTime>;

using TraderEvent = std::variant<zq_core::domain::UnifiedOrderUpdate, Trade, MarketUpdate, std::vector<ActiveOrder>>;

// Publishes one kind of event on its own channel and on the trader's in-order stream.
template <class T>
class EventSender {
public:
    EventSender(platform::async::BroadcastSender<T> channel, platform::async::BroadcastSender<TraderEvent> in_order)
        : channel_(std::move(channel)), in_order_(std::move(in_order)) {}

    std::size_t receiver_count() const { return channel_.receiver_count() + in_order_.receiver_count(); }

    // Fails, with the value, only when nobody listens on either.
    std::expected<std::size_t, platform::async::SendError<T>> send(T value) const {
        std::size_t reached = 0;
        if (in_order_.receiver_count() > 0) {
            if (auto sent = in_order_.send(TraderEvent(std::in_place_type<T>, value))) reached = *sent;
        }
        auto sent = channel_.send(std::move(value));
        if (!sent && reached > 0) return reached;
        return sent;
    }

    platform::async::BroadcastReceiver<T> subscribe() const { return channel_.subscribe(); }

private:
    platform::async::BroadcastSender<T> channel_;
    platform::async::BroadcastSender<TraderEvent> in_order_;
};

}  // namespace kestrelon::trader
