#pragma once

// The unified order records every exchange adapter answers with, whatever its exchange returned.

#include <optional>
#include <string>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_vocabulary.h"
#include "platform/json/free_value.h"

namespace zq_core::domain {

using UtcTime = platform::text::UtcTime;

// A placed, amended or cancelled order, with the exchange's own record (`Orig`) kept unchanged.
template <class Orig>
struct UnifiedOrder {
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    std::optional<std::string> symbol;  // each adapter's own form
    std::optional<TimeInForce> time_in_force;
    std::optional<OrderSide> side;
    std::optional<OrderType> order_type;
    Exchange exchange = kDefaultExchange;
    std::optional<double> price;
    std::optional<double> quantity;
    std::optional<bool> is_reduce_only;
    Orig orig{};
    // What the order has filled so far, where the exchange's record tells it: the quantity, the value (in the
    // quote currency, in the base coin for inverse contracts) and the average price.
    std::optional<double> filled_quantity;
    std::optional<double> filled_value;
    std::optional<double> average_price;
    // Its status, where the exchange's record tells it (an order query's; a placement's answer does not).
    std::optional<OrderStatus> status;
    // When it was created and last changed, where the exchange's record tells it (an order query's).
    std::optional<UtcTime> created_time;
    std::optional<UtcTime> updated_time;

    friend bool operator==(const UnifiedOrder&, const UnifiedOrder&) = default;
};

// An order as read back from the exchange: the unified fields without the raw record, price and quantity known.
struct UnifiedGetOrder {
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    std::optional<std::string> symbol;
    std::optional<TimeInForce> time_in_force;
    std::optional<OrderSide> side;
    std::optional<OrderType> order_type;
    Exchange exchange = kDefaultExchange;
    double price = 0.0;
    double quantity = 0.0;
    std::optional<bool> is_reduce_only;
    // What the order has filled so far, where the exchange tells it (see UnifiedOrder).
    std::optional<double> filled_quantity;
    std::optional<double> filled_value;
    std::optional<double> average_price;

    friend bool operator==(const UnifiedGetOrder&, const UnifiedGetOrder&) = default;
};

// One order asked by its id, open or ended: as read back, its status, and when it was created and last changed,
// where the exchange's record tells them.
struct UnifiedOrderState {
    UnifiedGetOrder order;
    std::optional<OrderStatus> status;
    std::optional<UtcTime> created_time;
    std::optional<UtcTime> updated_time;

    friend bool operator==(const UnifiedOrderState&, const UnifiedOrderState&) = default;
};

// One fill of an order, as the exchange's list of the account's fills tells it: its quantity at its own price.
struct UnifiedFill {
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    std::string fill_id;  // the exchange's id of the fill
    double price = 0.0;
    double quantity = 0.0;
    std::optional<double> value;  // in the quote currency, in the base coin for inverse contracts
    UtcTime time{};

    friend bool operator==(const UnifiedFill&, const UnifiedFill&) = default;
};

// A record of an exchange's answer that did not read: the order it names (empty when it names none) and why.
struct UnreadOrderRecord {
    std::string order_id;
    std::string reason;

    friend bool operator==(const UnreadOrderRecord&, const UnreadOrderRecord&) = default;
};

// What an account's orders of one symbol are now and did since a time: what a trader whose order stream was down
// learns its account from. `open`: the orders open now; `changed`: the orders the exchange's order history lists
// since then (ended ones); `fills`: every fill since then. Each record of the answers is read on its own: one that
// does not read is in `unread`, and the others are kept.
struct UnifiedOrderActivity {
    std::vector<UnifiedOrderState> open;
    std::vector<UnifiedOrderState> changed;
    std::vector<UnifiedFill> fills;
    std::vector<UnreadOrderRecord> unread;

    friend bool operator==(const UnifiedOrderActivity&, const UnifiedOrderActivity&) = default;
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

    friend bool operator==(const UnifiedOrderUpdates&, const UnifiedOrderUpdates&) = default;
};

// The result of placing or cancelling through a trader; `orig` is the exchange's raw result.
struct OrderResponse {
    Exchange exchange = kDefaultExchange;
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    platform::json::Value orig;  // the exchange's raw result; null when there is none

    friend bool operator==(const OrderResponse&, const OrderResponse&) = default;
};

// The unified fields of an order without its raw record.
template <class Orig>
UnifiedGetOrder to_unified_get_order(const UnifiedOrder<Orig>& order) {
    return UnifiedGetOrder{order.exchange_order_id,
                           order.client_order_id,
                           order.symbol,
                           order.time_in_force,
                           order.side,
                           order.order_type,
                           order.exchange,
                           order.price.value_or(0.0),
                           order.quantity.value_or(0.0),
                           order.is_reduce_only,
                           order.filled_quantity,
                           order.filled_value,
                           order.average_price};
}

// An order as an order query told it: its unified fields, status and times.
template <class Orig>
UnifiedOrderState to_unified_order_state(const UnifiedOrder<Orig>& order) {
    return UnifiedOrderState{to_unified_get_order(order), order.status, order.created_time, order.updated_time};
}

// A placed order's terms as its request asked them, for an answer that does not repeat them: time in force, side,
// type, price and quantity. Its symbol, and whether it only reduces, each exchange sets in its own form.
template <class Orig>
void set_requested_terms(UnifiedOrder<Orig>& order, const OrderRequest& request) {
    order.time_in_force = request.time_in_force;
    order.side = request.side;
    order.order_type = request.order_type;
    order.price = request.price;
    order.quantity = request.quantity;
}

// An amended order's terms as its request asked them: side, price, quantity and whether it only reduces.
template <class Orig>
void set_requested_terms(UnifiedOrder<Orig>& order, const ReplaceOrderRequest& request) {
    order.side = request.side;
    order.price = request.price;
    order.quantity = request.quantity;
    order.is_reduce_only = request.reduce_only;
}

}  // namespace zq_core::domain

template <class Orig>
struct platform::text::Debug<zq_core::domain::UnifiedOrder<Orig>> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrder<Orig>& o) {
        DebugStruct(out, "UnifiedOrder")
            .field("exchange_order_id", o.exchange_order_id)
            .field("client_order_id", o.client_order_id)
            .field("symbol", o.symbol)
            .field("time_in_force", o.time_in_force)
            .field("side", o.side)
            .field("order_type", o.order_type)
            .field("exchange", o.exchange)
            .field("price", o.price)
            .field("quantity", o.quantity)
            .field("is_reduce_only", o.is_reduce_only)
            .field("orig", o.orig)
            .field("filled_quantity", o.filled_quantity)
            .field("filled_value", o.filled_value)
            .field("average_price", o.average_price)
            .field("status", o.status)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedGetOrder> {
    static void write(std::string& out, const zq_core::domain::UnifiedGetOrder& o) {
        DebugStruct(out, "UnifiedGetOrder")
            .field("exchange_order_id", o.exchange_order_id)
            .field("client_order_id", o.client_order_id)
            .field("symbol", o.symbol)
            .field("time_in_force", o.time_in_force)
            .field("side", o.side)
            .field("order_type", o.order_type)
            .field("exchange", o.exchange)
            .field("price", o.price)
            .field("quantity", o.quantity)
            .field("is_reduce_only", o.is_reduce_only)
            .field("filled_quantity", o.filled_quantity)
            .field("filled_value", o.filled_value)
            .field("average_price", o.average_price)
            .finish();
    }
};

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
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::OrderResponse> {
    static void write(std::string& out, const zq_core::domain::OrderResponse& r) {
        DebugStruct(out, "OrderResponse")
            .field("exchange", r.exchange)
            .field("exchange_order_id", r.exchange_order_id)
            .field("client_order_id", r.client_order_id)
            .field("orig", r.orig)
            .finish();
    }
};
