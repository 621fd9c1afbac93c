#pragma once

// The unified order record every exchange adapter answers a placement, amendment or cancellation with, whatever its
// exchange returned: its unified fields (`UnifiedOrderFields`, one record for every exchange, whose steps are
// defined once in unified_order.cpp) and the exchange's own record held beside them (`UnifiedOrder<Orig>`). A
// declaration that only names the record includes unified_order_fwd.h; a unit that builds, reads, copies or awaits
// one includes this header. The order's identity and vocabulary are in order_id.h and order_vocabulary.h, the
// stream's updates in order_update.h, a trader's answer in order_response.h and the records read back in
// order_activity.h: most units need those only, and include them alone.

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
#include "zq_core/domain/unified_order_fwd.h"

namespace zq_core::domain {

// The unified fields of a placed, amended or cancelled order.
struct UnifiedOrderFields {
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
    // Set for an exit the exchange made of another order's fill, where the exchange's record tells it (an order
    // query's).
    std::optional<ExchangeExit> exit_of;

    friend bool operator==(const UnifiedOrderFields&, const UnifiedOrderFields&) = default;
};

// A placed, amended or cancelled order, with the exchange's own record (`Orig`) kept unchanged.
template <class Orig>
struct UnifiedOrder : UnifiedOrderFields {
    Orig orig{};

    friend bool operator==(const UnifiedOrder&, const UnifiedOrder&) = default;
};

// The unified fields of an order without its raw record.
UnifiedGetOrder to_unified_get_order(const UnifiedOrderFields& order);

// An order as an order query told it: its unified fields, status and times.
UnifiedOrderState to_unified_order_state(const UnifiedOrderFields& order);

// A placed order's terms as its request asked them, for an answer that does not repeat them: time in force, side,
// type, price and quantity. Its symbol, and whether it only reduces, each exchange sets in its own form.
void set_requested_terms(UnifiedOrderFields& order, const OrderRequest& request);

// An amended order's terms as its request asked them: side, price, quantity and whether it only reduces.
void set_requested_terms(UnifiedOrderFields& order, const ReplaceOrderRequest& request);

// The unified fields in a debug form's record, the raw record's place left to the caller.
void write_unified_fields(platform::text::DebugStruct& out, const UnifiedOrderFields& order);

}  // namespace zq_core::domain

template <class Orig>
struct platform::text::Debug<zq_core::domain::UnifiedOrder<Orig>> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrder<Orig>& o) {
        DebugStruct record(out, "UnifiedOrder");
        zq_core::domain::write_unified_fields(record, o);
        record.field("orig", o.orig).finish();
    }
};
