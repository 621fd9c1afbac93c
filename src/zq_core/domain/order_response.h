#pragma once

// What placing or cancelling through a trader answers: the order's ids and the exchange's raw result.

#include "platform/json/free_value.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_id.h"

namespace zq_core::domain {

// The result of placing or cancelling through a trader; `orig` is the exchange's raw result.
struct OrderResponse {
    Exchange exchange = kDefaultExchange;
    ExchangeOrderId exchange_order_id;
    ClientOrderId client_order_id;
    platform::json::Value orig;  // the exchange's raw result; null when there is none

    friend bool operator==(const OrderResponse&, const OrderResponse&) = default;
};

}  // namespace zq_core::domain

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
