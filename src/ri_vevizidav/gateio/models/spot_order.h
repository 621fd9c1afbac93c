#pragma once

// Gate.io's spot order records, one family for the spot and spot-margin markets: the answer to a placement (and each
// placed entry of a batch) and to an amendment, each order of the open-order list, and the answer to a
// cancellation. They share their fields and differ in their names. The order type is read from "type" (Gate.io's
// key) or "order_type" and written as "order_type"; amount and price are read from a number or a text and written
// as text. The fields the unified order returns (id, text, currency_pair, type, side, amount, price, time_in_force,
// and "filled_total", which a market buy's quantity may come from) are required, and an empty id is no id; every
// other reads as absent (empty, zero, none) when left out: the documented answers leave out the fees
// (placement without fees), the millisecond times, "iceberg" and "avg_deal_price" (the open-order list).
//
// Each entry of a batch cancellation answer is a `CancelBatchOrderResult`: the order id (never empty), its pair,
// whether it was cancelled, and for a refused one its label and message (null read as empty).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "ri_vevizidav/gateio/models/order.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::spot {

enum class OrderAnswer : std::uint8_t { Created, Listed, Cancelled };

template <OrderAnswer Answer>
struct SpotOrder {
    std::string id;
    std::string text;  // the client order id the order was placed with
    std::string create_time;
    std::string update_time;
    std::uint64_t create_time_ms = 0;
    std::uint64_t update_time_ms = 0;
    std::string currency_pair;
    std::string status;
    zq_core::domain::OrderType order_type;
    std::string account;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    std::string iceberg;
    double amount = 0.0;  // base units; a market buy's is its quote amount
    double price = 0.0;   // 0 for a market order
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    std::string left;
    std::string filled_total;  // quote amount filled
    std::optional<std::string> avg_deal_price;
    std::string fee;
    std::string fee_currency;
    std::string point_fee;
    std::string gt_fee;
    bool gt_discount = false;
    std::string rebated_fee;
    std::string rebated_fee_currency;

    friend bool operator==(const SpotOrder&, const SpotOrder&) = default;
};

using CreateOrderResult = SpotOrder<OrderAnswer::Created>;
using GetOrderResult = SpotOrder<OrderAnswer::Listed>;
using CancelOrderResult = SpotOrder<OrderAnswer::Cancelled>;

struct CancelBatchOrderResult {
    std::string id;
    bool succeeded = false;
    std::string currency_pair;
    std::string label;
    std::string message;
    std::string account;

    friend bool operator==(const CancelBatchOrderResult&, const CancelBatchOrderResult&) = default;
};

using models::TextOrNull;

}  // namespace ri_vevizidav::gateio::models::spot

template <ri_vevizidav::gateio::models::spot::OrderAnswer Answer>
struct platform::json::Describe<ri_vevizidav::gateio::models::spot::SpotOrder<Answer>> {
    using T = ri_vevizidav::gateio::models::spot::SpotOrder<Answer>;
    using OrderAnswer = ri_vevizidav::gateio::models::spot::OrderAnswer;
    using Number = zq_core::utils::NumberText;
    using IdText = zq_core::utils::IdText;
    using Figure = zq_core::utils::FigureText;  // a figure the record keeps as the venue's text

    static constexpr std::string_view name = Answer == OrderAnswer::Created  ? "CreateOrderResult"
                                             : Answer == OrderAnswer::Listed ? "GetOrderResult"
                                                                             : "CancelOrderResult";
    static constexpr auto description = json::record<T>(
        name, json::field(&T::id, "id").template with<IdText>(), json::field(&T::text, "text"),
        json::field(&T::create_time, "create_time").defaulted(),
        json::field(&T::update_time, "update_time").defaulted(),
        json::field(&T::create_time_ms, "create_time_ms").defaulted(),
        json::field(&T::update_time_ms, "update_time_ms").defaulted(), json::field(&T::currency_pair, "currency_pair"),
        json::field(&T::status, "status").defaulted(), json::field(&T::order_type, "order_type").alias("type"),
        json::field(&T::account, "account").defaulted(), json::field(&T::side, "side"),
        json::field(&T::iceberg, "iceberg").defaulted().template with<Figure>(),
        json::field(&T::amount, "amount").template with<Number>(),
        json::field(&T::price, "price").template with<Number>(), json::field(&T::time_in_force, "time_in_force"),
        json::field(&T::left, "left").defaulted().template with<Figure>(),
        json::field(&T::filled_total, "filled_total").template with<Figure>(),
        json::field(&T::avg_deal_price, "avg_deal_price").defaulted().template with<Figure>(),
        json::field(&T::fee, "fee").defaulted().template with<Figure>(),
        json::field(&T::fee_currency, "fee_currency").defaulted(),
        json::field(&T::point_fee, "point_fee").defaulted().template with<Figure>(),
        json::field(&T::gt_fee, "gt_fee").defaulted().template with<Figure>(),
        json::field(&T::gt_discount, "gt_discount").defaulted(),
        json::field(&T::rebated_fee, "rebated_fee").defaulted().template with<Figure>(),
        json::field(&T::rebated_fee_currency, "rebated_fee_currency").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::spot::CancelBatchOrderResult> {
    using T = ri_vevizidav::gateio::models::spot::CancelBatchOrderResult;
    using Text = ri_vevizidav::gateio::models::spot::TextOrNull;
    static constexpr auto description =
        json::record<T>("CancelBatchOrderResult", json::field(&T::id, "id").with<zq_core::utils::IdText>(),
                        json::field(&T::succeeded, "succeeded"), json::field(&T::currency_pair, "currency_pair"),
                        json::field(&T::label, "label").with<Text>().defaulted(),
                        json::field(&T::message, "message").with<Text>().defaulted(),
                        json::field(&T::account, "account").with<Text>().defaulted());
};
