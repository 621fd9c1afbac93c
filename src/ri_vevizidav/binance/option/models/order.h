#pragma once

// The order record of the options market: the answers to placing ("POST /eapi/v1/order") and cancelling
// ("DELETE /eapi/v1/order") an order and each open order ("GET /eapi/v1/openOrders") carry the same fields. Read
// from the exchange's camel-case keys and from its own snake-case names, under which it is written (the raw record
// of a unified answer), price, quantity and fee as decimal text. The order id is an exact unsigned 64-bit number.
// Binance's documented answers leave out some fields on some routes (the fee, the post-only flag and the source of
// open orders, the creation time of a cancel, which it names "createDate"): those read as empty or zero when
// absent; every other field is required.

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::option::models {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

// One order as the placement, cancel and open-orders answers give it.
struct OrderResult {
    std::uint64_t order_id = 0;
    std::string symbol;
    double price = 0.0;
    double quantity = 0.0;
    std::string executed_qty;
    double fee = 0.0;
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    TimeInForce time_in_force = TimeInForce::GTC;
    bool reduce_only = false;
    bool post_only = false;
    std::uint64_t create_time = 0;
    std::uint64_t update_time = 0;
    std::string status;
    std::string avg_price;
    std::string client_order_id;
    std::string source;
    std::uint64_t price_scale = 0;
    std::uint64_t quantity_scale = 0;
    std::string option_side;
    std::string quote_asset;
    bool mmp = false;
    friend bool operator==(const OrderResult&, const OrderResult&) = default;
};

using CreateOrderResult = OrderResult;
using CancelOrderResult = OrderResult;
using GetOrderResult = OrderResult;

}  // namespace ri_vevizidav::binance::option::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::OrderResult> {
    using T = ri_vevizidav::binance::option::models::OrderResult;
    using Amount = zq_core::utils::NumberText;
    static constexpr auto description = json::record<T>(
        "OrderResult", json::field(&T::order_id, "order_id").alias("orderId"), json::field(&T::symbol, "symbol"),
        json::field(&T::price, "price").with<Amount>(), json::field(&T::quantity, "quantity").with<Amount>(),
        json::field(&T::executed_qty, "executed_qty").alias("executedQty").with<zq_core::utils::FigureText>(),
        json::field(&T::fee, "fee").with<Amount>().defaulted(), json::field(&T::side, "side"),
        json::field(&T::order_type, "order_type").alias("type"),
        json::field(&T::time_in_force, "time_in_force").alias("timeInForce"),
        json::field(&T::reduce_only, "reduce_only").alias("reduceOnly"),
        json::field(&T::post_only, "post_only").alias("postOnly").defaulted(),
        json::field(&T::create_time, "create_time").alias("createTime", "createDate").defaulted(),
        json::field(&T::update_time, "update_time").alias("updateTime"), json::field(&T::status, "status"),
        json::field(&T::avg_price, "avg_price").alias("avgPrice").with<zq_core::utils::FigureText>(),
        json::field(&T::client_order_id, "client_order_id").alias("clientOrderId"),
        json::field(&T::source, "source").defaulted(), json::field(&T::price_scale, "price_scale").alias("priceScale"),
        json::field(&T::quantity_scale, "quantity_scale").alias("quantityScale"),
        json::field(&T::option_side, "option_side").alias("optionSide"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"), json::field(&T::mmp, "mmp"));
};

template <>
struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::option::models::OrderResult> {
    using R = ri_vevizidav::binance::option::models::OrderResult;
    static constexpr auto exchange = zq_core::domain::exchanges::BinanceOption;
    static constexpr auto client_order_id = &R::client_order_id;
    static constexpr auto quantity = &R::quantity;
    static constexpr auto reduce_only = &R::reduce_only;
    static constexpr auto filled_quantity = &R::executed_qty;
    static constexpr auto fill_price = &R::avg_price;
};
