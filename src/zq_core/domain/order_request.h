#pragma once

// What a trader asks an exchange client to do: place, amend, cancel or look up an order.

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_vocabulary.h"

namespace zq_core::domain {

// Exchange-specific parameters ("takeProfit", "option_price", ...); adapters look up the keys they know and
// must not rely on iteration order.
using ExtraParams = std::unordered_map<std::string, std::string>;

// The value of `key` among an order's extra parameters; nullptr when they do not hold it, or there are none.
inline const std::string* extra_param(const std::optional<ExtraParams>& extra_params, const std::string& key) {
    if (!extra_params) return nullptr;
    const auto found = extra_params->find(key);
    return found == extra_params->end() ? nullptr : &found->second;
}

struct OrderRequest {
    CurrencyPair currency_pair;
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    TimeInForce time_in_force = TimeInForce::GTC;
    double quantity = 0.0;
    std::optional<ClientOrderId> client_order_id;  // absent: the trader generates one
    double price = 0.0;                            // always present, market orders too
    bool reduce_only = false;
    bool post_only = false;
    bool hedge_mode = false;
    std::optional<ExtraParams> extra_params;

    friend bool operator==(const OrderRequest&, const OrderRequest&) = default;
};

struct ReplaceOrderRequest {
    CurrencyPair currency_pair;
    OrderSide side = OrderSide::Buy;
    double quantity = 0.0;
    OrderId order_id = ExchangeOrderId{};
    std::optional<ClientOrderId> client_order_id;
    double price = 0.0;
    bool reduce_only = false;
    std::optional<OrderType> order_type;
    std::optional<bool> post_only;
    std::optional<TimeInForce> time_in_force;
    bool hedge_mode = false;
    std::optional<ExtraParams> extra_params;

    friend bool operator==(const ReplaceOrderRequest&, const ReplaceOrderRequest&) = default;
};

struct CancelOrderRequest {
    std::optional<CurrencyPair> currency_pair;  // where the exchange needs it
    OrderId order_id = ExchangeOrderId{};
    std::optional<ExtraParams> extra_params;

    friend bool operator==(const CancelOrderRequest&, const CancelOrderRequest&) = default;
};

// One order to look up, by either id.
struct GetOrderRequest {
    OrderId order_id = ExchangeOrderId{};
    std::optional<CurrencyPair> currency_pair;  // where the exchange needs it
    std::optional<ExtraParams> extra_params;
    // The caller asks again when the exchange refuses it for its rate limit, and says so itself: that refusal's
    // answer is logged at DEBUG only.
    bool asks_again_when_rate_limited = false;

    friend bool operator==(const GetOrderRequest&, const GetOrderRequest&) = default;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::OrderRequest> {
    static void write(std::string& out, const zq_core::domain::OrderRequest& r) {
        DebugStruct(out, "OrderRequest")
            .field("currency_pair", r.currency_pair)
            .field("side", r.side)
            .field("order_type", r.order_type)
            .field("time_in_force", r.time_in_force)
            .field("quantity", r.quantity)
            .field("client_order_id", r.client_order_id)
            .field("price", r.price)
            .field("reduce_only", r.reduce_only)
            .field("post_only", r.post_only)
            .field("hedge_mode", r.hedge_mode)
            .field("extra_params", r.extra_params)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::ReplaceOrderRequest> {
    static void write(std::string& out, const zq_core::domain::ReplaceOrderRequest& r) {
        DebugStruct(out, "ReplaceOrderRequest")
            .field("currency_pair", r.currency_pair)
            .field("side", r.side)
            .field("quantity", r.quantity)
            .field("order_id", r.order_id)
            .field("client_order_id", r.client_order_id)
            .field("price", r.price)
            .field("reduce_only", r.reduce_only)
            .field("order_type", r.order_type)
            .field("post_only", r.post_only)
            .field("time_in_force", r.time_in_force)
            .field("hedge_mode", r.hedge_mode)
            .field("extra_params", r.extra_params)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::CancelOrderRequest> {
    static void write(std::string& out, const zq_core::domain::CancelOrderRequest& r) {
        DebugStruct(out, "CancelOrderRequest")
            .field("currency_pair", r.currency_pair)
            .field("order_id", r.order_id)
            .field("extra_params", r.extra_params)
            .finish();
    }
};
