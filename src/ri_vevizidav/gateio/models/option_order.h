#pragma once

// Gate.io's option order records, one family: the answer to a placement, each order of the open-order list and the
// answer to a cancellation ("/api/v4/options/orders"). They share their fields and differ in their names. The
// status is read from "order_status" or "status" and written as "order_status"; times are numbers with a fraction,
// as Gate.io writes them; `price`, `fill_price` and `finish_time` are read from a number or a text and written as
// text. The fields the unified order returns (id, contract, size, price, tif, "is_reduce_only" and "text", the client
// order id, and a listed order's "left", which tells what it has filled) are required; every other reads as absent
// when left out. An amended option order would be the futures
// amendment record (models/order.h), never read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "ri_vevizidav/gateio/models/order.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::option {

template <OrderAnswer Answer>
struct OptionOrder {
    std::uint64_t id = 0;
    double create_time = 0.0;
    std::optional<double> finish_time;
    std::optional<std::string> finish_as;
    std::string order_status;
    std::string contract;
    double size = 0.0;  // contracts: positive buys, negative sells
    std::uint64_t iceberg = 0;
    double price = 0.0;
    bool is_close = false;
    bool is_liq = false;
    zq_core::domain::TimeInForce tif = zq_core::domain::TimeInForce::GTC;
    std::int64_t left = 0;
    double fill_price = 0.0;
    std::string text;
    bool is_reduce_only = false;

    friend bool operator==(const OptionOrder&, const OptionOrder&) = default;
};

using CreateOrderResult = OptionOrder<OrderAnswer::Created>;
using GetOrderResult = OptionOrder<OrderAnswer::Listed>;
using CancelOrderResult = OptionOrder<OrderAnswer::Cancelled>;
using ReplaceOrderResult = models::ReplaceOrderResult;

}  // namespace ri_vevizidav::gateio::models::option

template <ri_vevizidav::gateio::models::OrderAnswer Answer>
struct platform::json::Describe<ri_vevizidav::gateio::models::option::OptionOrder<Answer>> {
    using T = ri_vevizidav::gateio::models::option::OptionOrder<Answer>;
    using OrderAnswer = ri_vevizidav::gateio::models::OrderAnswer;
    using Price = zq_core::utils::NumberText;
    using Time = zq_core::utils::OptionalNumberText;

    static constexpr std::string_view name = Answer == OrderAnswer::Created  ? "CreateOrderResult"
                                             : Answer == OrderAnswer::Listed ? "GetOrderResult"
                                                                             : "CancelOrderResult";
    // What is left of a listed order tells what it has filled: required there.
    static constexpr auto left_field() {
        if constexpr (Answer == OrderAnswer::Listed) {
            return json::field(&T::left, "left");
        } else {
            return json::field(&T::left, "left").defaulted();
        }
    }
    static constexpr auto description = json::record<T>(
        name, json::field(&T::id, "id"), json::field(&T::create_time, "create_time").defaulted(),
        json::field(&T::finish_time, "finish_time").template with<Time>().defaulted(),
        json::field(&T::finish_as, "finish_as"),
        json::field(&T::order_status, "order_status").alias("status").defaulted(),
        json::field(&T::contract, "contract"), json::field(&T::size, "size"),
        json::field(&T::iceberg, "iceberg").defaulted(), json::field(&T::price, "price").template with<Price>(),
        json::field(&T::is_close, "is_close").defaulted(), json::field(&T::is_liq, "is_liq").defaulted(),
        json::field(&T::tif, "tif"), left_field(),
        json::field(&T::fill_price, "fill_price").template with<Price>().defaulted(), json::field(&T::text, "text"),
        json::field(&T::is_reduce_only, "is_reduce_only"));
};
