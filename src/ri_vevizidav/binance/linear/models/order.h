#pragma once

// The USD-M futures order records: the answers to placing ("/fapi/v1/order", each element of
// "/fapi/v1/batchOrders"), cancelling and amending an order, and each order of "/fapi/v1/openOrders". Read from
// the exchange's keys and from their own snake-case names; the placement, cancel and amend records are written
// under those names (the raw record of a unified answer). Quantity and price read from a number or decimal text
// and are written as text; the stop types read as the core's stop kinds (models/order_text.h), so read records
// through `read_orders`/`read_order`, which also fill their triggers. "avgPrice", "cumQty" and "cumQuote" are
// informational and left out of some answers: they read as empty text when absent.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::linear::models {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

struct CreateOrderResult {
    std::string client_order_id;
    std::string cum_qty;
    std::string cum_quote;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    std::string avg_price;
    double orig_qty = 0.0;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    std::string orig_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

struct GetOrderResult {
    std::string avg_price;
    std::string client_order_id;
    std::string cum_quote;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    double orig_qty = 0.0;
    std::string orig_type;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    std::uint64_t time = 0;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

struct CancelOrderResult {
    std::string client_order_id;
    std::string cum_qty;
    std::string cum_quote;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    double orig_qty = 0.0;
    std::string orig_type;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

struct ReplaceOrderResult {
    std::uint64_t order_id = 0;
    std::string symbol;
    std::string status;
    std::string client_order_id;
    double price = 0.0;
    std::string avg_price;
    double orig_qty = 0.0;
    std::string executed_qty;
    std::string cum_qty;
    std::string cum_quote;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    bool reduce_only = false;
    bool close_position = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string stop_price;
    std::string working_type;
    bool price_protect = false;
    std::string orig_type;
    std::string price_match;
    std::string self_trade_prevention_mode;
    std::uint64_t update_time = 0;
    std::uint64_t good_till_date = 0;
    friend bool operator==(const ReplaceOrderResult&, const ReplaceOrderResult&) = default;
};

// A record, or a JSON array of records, read with their stop triggers filled.
template <class Record>
platform::json::Expected<Record> read_order(std::string_view text) {
    auto record = platform::json::from_str<Record>(text);
    if (record) binance::models::complete_order_type(*record);
    return record;
}
template <class Record>
platform::json::Expected<std::vector<Record>> read_orders(std::string_view text) {
    auto records = platform::json::from_str<std::vector<Record>>(text);
    if (records) {
        for (auto& record : *records) binance::models::complete_order_type(record);
    }
    return records;
}

}  // namespace ri_vevizidav::binance::linear::models

namespace ri_vevizidav::binance::linear::models::detail {
using Qty = zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsString>;
using TypeText = binance::models::OrderTypeText;
using TifText = binance::models::TimeInForceText;
// The fields every order record shares, by name; each record lists them in its own order.
template <class T>
struct OrderKeys {
    static constexpr auto client_order_id =
        platform::json::field(&T::client_order_id, "client_order_id").alias("clientOrderId");
    static constexpr auto executed_qty = platform::json::field(&T::executed_qty, "executed_qty").alias("executedQty");
    static constexpr auto order_id = platform::json::field(&T::order_id, "order_id").alias("orderId");
    static constexpr auto orig_qty =
        platform::json::field(&T::orig_qty, "orig_qty").alias("origQty").template with<Qty>();
    static constexpr auto price = platform::json::field(&T::price, "price").template with<Qty>();
    static constexpr auto reduce_only = platform::json::field(&T::reduce_only, "reduce_only").alias("reduceOnly");
    static constexpr auto side = platform::json::field(&T::side, "side");
    static constexpr auto position_side =
        platform::json::field(&T::position_side, "position_side").alias("positionSide");
    static constexpr auto status = platform::json::field(&T::status, "status");
    static constexpr auto stop_price = platform::json::field(&T::stop_price, "stop_price").alias("stopPrice");
    static constexpr auto close_position =
        platform::json::field(&T::close_position, "close_position").alias("closePosition");
    static constexpr auto symbol = platform::json::field(&T::symbol, "symbol");
    static constexpr auto time_in_force =
        platform::json::field(&T::time_in_force, "time_in_force").alias("timeInForce").template with<TifText>();
    static constexpr auto order_type =
        platform::json::field(&T::order_type, "order_type").alias("type").template with<TypeText>();
    static constexpr auto orig_type = platform::json::field(&T::orig_type, "orig_type").alias("origType");
    static constexpr auto update_time = platform::json::field(&T::update_time, "update_time").alias("updateTime");
    static constexpr auto working_type = platform::json::field(&T::working_type, "working_type").alias("workingType");
    static constexpr auto price_protect =
        platform::json::field(&T::price_protect, "price_protect").alias("priceProtect");
};
}  // namespace ri_vevizidav::binance::linear::models::detail

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::CreateOrderResult> {
    using T = ri_vevizidav::binance::linear::models::CreateOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", K::client_order_id, json::field(&T::cum_qty, "cum_qty").alias("cumQty").defaulted(),
        json::field(&T::cum_quote, "cum_quote").alias("cumQuote").defaulted(), K::executed_qty, K::order_id,
        json::field(&T::avg_price, "avg_price").alias("avgPrice").defaulted(), K::orig_qty, K::price, K::reduce_only,
        K::side, K::position_side, K::status, K::stop_price, K::close_position, K::symbol, K::time_in_force,
        K::order_type, K::orig_type, K::update_time, K::working_type, K::price_protect);
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::GetOrderResult> {
    using T = ri_vevizidav::binance::linear::models::GetOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "GetOrderResult", json::field(&T::avg_price, "avg_price").alias("avgPrice").defaulted(), K::client_order_id,
        json::field(&T::cum_quote, "cum_quote").alias("cumQuote").defaulted(), K::executed_qty, K::order_id,
        K::orig_qty, K::orig_type, K::price, K::reduce_only, K::side, K::position_side, K::status, K::stop_price,
        K::close_position, K::symbol, json::field(&T::time, "time"), K::time_in_force, K::order_type, K::update_time,
        K::working_type, K::price_protect);
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::CancelOrderResult> {
    using T = ri_vevizidav::binance::linear::models::CancelOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "CancelOrderResult", K::client_order_id, json::field(&T::cum_qty, "cum_qty").alias("cumQty").defaulted(),
        json::field(&T::cum_quote, "cum_quote").alias("cumQuote").defaulted(), K::executed_qty, K::order_id,
        K::orig_qty, K::orig_type, K::price, K::reduce_only, K::side, K::position_side, K::status, K::stop_price,
        K::close_position, K::symbol, K::time_in_force, K::order_type, K::update_time, K::working_type,
        K::price_protect);
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::ReplaceOrderResult> {
    using T = ri_vevizidav::binance::linear::models::ReplaceOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "ReplaceOrderResult", K::order_id, K::symbol, K::status, K::client_order_id, K::price,
        json::field(&T::avg_price, "avg_price").alias("avgPrice").defaulted(), K::orig_qty, K::executed_qty,
        json::field(&T::cum_qty, "cum_qty").alias("cumQty").defaulted(),
        json::field(&T::cum_quote, "cum_quote").alias("cumQuote").defaulted(), K::time_in_force, K::order_type,
        K::reduce_only, K::close_position, K::side, K::position_side, K::stop_price, K::working_type, K::price_protect,
        K::orig_type, json::field(&T::price_match, "price_match").alias("priceMatch"),
        json::field(&T::self_trade_prevention_mode, "self_trade_prevention_mode").alias("selfTradePreventionMode"),
        K::update_time, json::field(&T::good_till_date, "good_till_date").alias("goodTillDate"));
};

#define KN_BINANCE_LINEAR_ORDER_FIELDS(Record)                                                         \
    template <>                                                                                        \
    struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::linear::models::Record> { \
        using R = ri_vevizidav::binance::linear::models::Record;                                       \
        static constexpr auto exchange = zq_core::domain::Exchange::BinanceLinear;                     \
        static constexpr auto client_order_id = &R::client_order_id;                                   \
        static constexpr auto quantity = &R::orig_qty;                                                 \
        static constexpr auto reduce_only = &R::reduce_only;                                           \
    };
KN_BINANCE_LINEAR_ORDER_FIELDS(CreateOrderResult)
KN_BINANCE_LINEAR_ORDER_FIELDS(GetOrderResult)
KN_BINANCE_LINEAR_ORDER_FIELDS(CancelOrderResult)
KN_BINANCE_LINEAR_ORDER_FIELDS(ReplaceOrderResult)
#undef KN_BINANCE_LINEAR_ORDER_FIELDS
