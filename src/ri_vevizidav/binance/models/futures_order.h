#pragma once

// What the USD-M and COIN-M futures order records share: the description of their common fields (snake-case
// name, the exchange's key read beside it, and how quantity, price, type and time in force read and write), and
// the `OrderFields` every one of them states. Each market's records list these keys, with their own fields, in
// their own order.

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

// Quantities and prices: read from a number or decimal text, written as text.
using FuturesQty = zq_core::utils::NumberText;
// The figures the records keep as the venue's text ("cumQty", "avgPrice", "executedQty", "stopPrice", ...).
using FigureText = zq_core::utils::FigureText;

// The shared fields of order record T, by name. Each key is a function so that it is only instantiated where a
// record lists it: a record without one of these fields simply does not.
template <class T>
struct FuturesOrderKeys {
    static constexpr auto client_order_id() {
        return platform::json::field(&T::client_order_id, "client_order_id").alias("clientOrderId");
    }
    static constexpr auto cum_qty() {
        return platform::json::field(&T::cum_qty, "cum_qty").alias("cumQty").defaulted().template with<FigureText>();
    }
    static constexpr auto avg_price() {
        return platform::json::field(&T::avg_price, "avg_price")
            .alias("avgPrice")
            .defaulted()
            .template with<FigureText>();
    }
    static constexpr auto executed_qty() {
        return platform::json::field(&T::executed_qty, "executed_qty").alias("executedQty").template with<FigureText>();
    }
    static constexpr auto order_id() { return platform::json::field(&T::order_id, "order_id").alias("orderId"); }
    static constexpr auto orig_qty() {
        return platform::json::field(&T::orig_qty, "orig_qty").alias("origQty").template with<FuturesQty>();
    }
    static constexpr auto price() { return platform::json::field(&T::price, "price").template with<FuturesQty>(); }
    static constexpr auto reduce_only() {
        return platform::json::field(&T::reduce_only, "reduce_only").alias("reduceOnly");
    }
    static constexpr auto side() { return platform::json::field(&T::side, "side"); }
    static constexpr auto position_side() {
        return platform::json::field(&T::position_side, "position_side").alias("positionSide");
    }
    static constexpr auto status() { return platform::json::field(&T::status, "status"); }
    static constexpr auto stop_price() {
        return platform::json::field(&T::stop_price, "stop_price").alias("stopPrice").template with<FigureText>();
    }
    static constexpr auto close_position() {
        return platform::json::field(&T::close_position, "close_position").alias("closePosition");
    }
    static constexpr auto symbol() { return platform::json::field(&T::symbol, "symbol"); }
    static constexpr auto time() { return platform::json::field(&T::time, "time"); }
    static constexpr auto time_in_force() {
        return platform::json::field(&T::time_in_force, "time_in_force")
            .alias("timeInForce")
            .template with<TimeInForceText>();
    }
    static constexpr auto order_type() {
        return platform::json::field(&T::order_type, "order_type").alias("type").template with<OrderTypeText>();
    }
    static constexpr auto orig_type() { return platform::json::field(&T::orig_type, "orig_type").alias("origType"); }
    static constexpr auto update_time() {
        return platform::json::field(&T::update_time, "update_time").alias("updateTime");
    }
    static constexpr auto working_type() {
        return platform::json::field(&T::working_type, "working_type").alias("workingType");
    }
    static constexpr auto price_protect() {
        return platform::json::field(&T::price_protect, "price_protect").alias("priceProtect");
    }
};

}  // namespace ri_vevizidav::binance::models

namespace ri_vevizidav::binance::models {

// The OrderFields (models/unified_order.h) every futures order record of market E states: its client id,
// "orig_qty" as the quantity and its reduce-only flag.
template <class R, zq_core::domain::Exchange E>
struct FuturesOrderFields {
    static constexpr auto exchange = E;
    static constexpr auto client_order_id = &R::client_order_id;
    static constexpr auto quantity = &R::orig_qty;
    static constexpr auto reduce_only = &R::reduce_only;
};

}  // namespace ri_vevizidav::binance::models

// The OrderFields of futures order record Namespace::Record of market ExchangeValue (a constant of
// zq_core::domain::exchanges), as FuturesOrderFields states them.
#define KN_BINANCE_FUTURES_ORDER_FIELDS(Namespace, Record, ExchangeValue)      \
    template <>                                                                \
    struct ri_vevizidav::binance::models::OrderFields<Namespace::Record>       \
        : ri_vevizidav::binance::models::FuturesOrderFields<Namespace::Record, \
                                                            zq_core::domain::exchanges::ExchangeValue> {};
