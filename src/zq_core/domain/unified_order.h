#pragma once

// The unified order record every exchange adapter answers a placement, amendment or cancellation with, whatever its
// exchange returned, and its conversions to the records read back (order_activity.h). The order's identity and
// vocabulary are in order_id.h and order_vocabulary.h, the stream's updates in order_update.h and a trader's answer
// in order_response.h: most units need those only, and include them alone.

#include <optional>
#include <string>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_vocabulary.h"

namespace zq_core::domain {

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
