// The steps of the adapters' order record (unified_order.h), defined once for every exchange's record.

#include "zq_core/domain/unified_order.h"

namespace zq_core::domain {

// Flattens the record for readers that expect plain figures: an absent price or quantity becomes
// 0.0, so the result no longer tells a missing one from a zero, while the filled figures pass
// through as they are, empty where unknown. The values are matched by position, so their order
// here must follow UnifiedGetOrder's.
UnifiedGetOrder to_unified_get_order(const UnifiedOrderFields& order) {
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
                           order.average_price,
                           order.exit_of};
}

UnifiedOrderState to_unified_order_state(const UnifiedOrderFields& order) {
    // The status and times are handed on as the record holds them, with no default filled in.
    return UnifiedOrderState{to_unified_get_order(order), order.status, order.created_time, order.updated_time};
}

// Overwrites these five fields unconditionally, so anything the exchange's answer told about them
// must be set after this call to survive.
void set_requested_terms(UnifiedOrderFields& order, const OrderRequest& request) {
    order.time_in_force = request.time_in_force;
    order.side = request.side;
    order.order_type = request.order_type;
    order.price = request.price;
    order.quantity = request.quantity;
}

// Leaves time_in_force and order_type as the record has them, empty in a fresh one.
void set_requested_terms(UnifiedOrderFields& order, const ReplaceOrderRequest& request) {
    order.side = request.side;
    order.price = request.price;
    order.quantity = request.quantity;
    order.is_reduce_only = request.reduce_only;
}

// Does not call finish(), so the caller can append its own field before closing the record.
void write_unified_fields(platform::text::DebugStruct& out, const UnifiedOrderFields& order) {
    out.field("exchange_order_id", order.exchange_order_id)
        .field("client_order_id", order.client_order_id)
        .field("symbol", order.symbol)
        .field("time_in_force", order.time_in_force)
        .field("side", order.side)
        .field("order_type", order.order_type)
        .field("exchange", order.exchange)
        .field("price", order.price)
        .field("quantity", order.quantity)
        .field("is_reduce_only", order.is_reduce_only)
        .field("filled_quantity", order.filled_quantity)
        .field("filled_value", order.filled_value)
        .field("average_price", order.average_price)
        .field("status", order.status)
        .field("exit_of", order.exit_of);
}

}  // namespace zq_core::domain
