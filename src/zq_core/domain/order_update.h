#pragma once

// What an account's order stream tells: one change of an order's state, and the updates of one push. Most of the
// system reads these (the traders, the runtime, the strategies, the servers, the bindings); the records the REST
// adapters answer with are apart (unified_order.h, order_activity.h), so that a change to those rebuilds little.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_vocabulary.h"

namespace zq_core::domain {

using UtcTime = platform::text::UtcTime;

// When an update reached this machine (its steady clock; none: not stamped): how far behind the exchange's pushes the
// update's reader is. No part of what the update tells: any two compare equal.
struct ReceivedAt {
    std::optional<std::chrono::steady_clock::time_point> at;

    friend bool operator==(const ReceivedAt&, const ReceivedAt&) { return true; }
};

// One change of an order's state.
struct UnifiedOrderUpdate {
    CurrencyPair symbol;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    TimeInForce time_in_force = TimeInForce::GTC;
    std::string exchange_order_id;
    UtcTime order_time{};
    UtcTime updated_time{};
    double size = 0.0;
    double filled_size = 0.0;
    double remain_size = 0.0;
    double price = 0.0;
    std::string client_order_id;
    OrderStatus status = OrderStatus::Created;
    Exchange exchange = kDefaultExchange;
    bool is_reduce_only = false;
    bool is_hedge_mode = false;
    // The value filled so far, where the exchange's update reports it (Bybit's cumExecValue): in the quote
    // currency, in the base coin for inverse contracts. What each update adds is priced from it (else from `price`,
    // the average fill price, and `filled_size`).
    std::optional<double> filled_value;
    // Set for an exit the exchange made of another order's fill.
    std::optional<ExchangeExit> exit_of;
    // The exchange's id of the one execution whose fill this update reports (Bybit's execId): each is delivered once,
    // whichever way it came. Empty for an update that reports no fill, or one told by the order's figures alone.
    std::string fill_id;
    // The fill this update reports is known only from the order's cumulative figures (no execution the exchange
    // listed explains it): its price is the average of that part.
    bool fill_from_totals = false;
    // What of `filled_size` (and `filled_value`) the order had filled before the trader began to watch its account,
    // where the trader knows of such fills (an open order it read as its order stream opened), as the trader knew it
    // when it delivered this update: those fills are not the trader's, and are never booked. None: every fill of the
    // figures is the trader's.
    std::optional<double> filled_before;
    std::optional<double> filled_value_before;
    // When the push or answer that told it reached the trader.
    ReceivedAt received;
    // The fee the fill this update reports (`fill_id`) paid in the base coin of a spot market, which the exchange takes
    // from the coin bought (Bybit's spot buys): what is held changes by the fill less it. None: no such fee.
    std::optional<double> base_coin_fee;
    // The record told no time of its own: `updated_time` is this machine's, as it arrived.
    bool updated_on_arrival = false;

    friend bool operator==(const UnifiedOrderUpdate&, const UnifiedOrderUpdate&) = default;
};

// What an account's order stream delivers at a time: the updates of one push, in order, or, with `resumed`, the
// mark that the stream was down and is subscribed again (its pushes of that time are lost for good: what changed
// meanwhile must be asked over REST).
struct UnifiedOrderUpdates {
    std::vector<UnifiedOrderUpdate> updates;
    bool resumed = false;
    // With `resumed`: when the stream last heard from the exchange before it went down (this machine's clock),
    // where the stream knows it; what changed from then on was not pushed.
    std::optional<UtcTime> down_since;
    // The fills of one push of the stream's executions (each its own update once delivered), in order.
    std::vector<UnifiedFill> fills;

    friend bool operator==(const UnifiedOrderUpdates&, const UnifiedOrderUpdates&) = default;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::UnifiedOrderUpdate> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrderUpdate& u) {
        DebugStruct(out, "UnifiedOrderUpdate")
            .field("symbol", u.symbol)
            .field("order_type", u.order_type)
            .field("side", u.side)
            .field("time_in_force", u.time_in_force)
            .field("exchange_order_id", u.exchange_order_id)
            .field("order_time", u.order_time)
            .field("updated_time", u.updated_time)
            .field("size", u.size)
            .field("filled_size", u.filled_size)
            .field("remain_size", u.remain_size)
            .field("price", u.price)
            .field("client_order_id", u.client_order_id)
            .field("status", u.status)
            .field("exchange", u.exchange)
            .field("is_reduce_only", u.is_reduce_only)
            .field("is_hedge_mode", u.is_hedge_mode)
            .field("filled_value", u.filled_value)
            .field("exit_of", u.exit_of)
            .field("fill_id", u.fill_id)
            .field("fill_from_totals", u.fill_from_totals)
            .field("filled_before", u.filled_before)
            .field("filled_value_before", u.filled_value_before)
            .field("base_coin_fee", u.base_coin_fee)
            .field("updated_on_arrival", u.updated_on_arrival)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedOrderUpdates> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrderUpdates& u) {
        DebugStruct(out, "UnifiedOrderUpdates")
            .field("updates", u.updates)
            .field("resumed", u.resumed)
            .field("down_since", u.down_since)
            .field("fills", u.fills.size())
            .finish();
    }
};
