#pragma once

// The order records of Zoomex's inverse market: a placement's `CreateOrderResult` (also written, as the raw record of
// the unified answer: numbers as texts, the short names under their long ones) and an open-orders answer's
// `GetOrderResult` of `GetOrderResultData`. Every number reads from a number or a text. Required: "data",
// "order_id" (a non-empty text) and what the unified order takes from the record (symbol, side, type, time in force,
// price, quantity, client order id), and a listed order's status; a field kept only in the raw record reads as zero
// or empty when Zoomex leaves it out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/partial_list.h"
#include "platform/json/json.h"
#include "ri_vevizidav/zoomex/models/order.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::zoomex::models::inverse {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;
using zq_core::domain::TriggerByType;

struct CreateOrderResult {
    std::uint64_t user_id = 0;
    std::string order_id;
    std::string symbol;
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    double price = 0.0;
    double qty = 0.0;
    TimeInForce time_in_force = TimeInForce::UNKNOWN;
    std::string order_status;
    std::uint64_t last_exec_time = 0;
    double last_exec_price = 0.0;
    double leaves_quantity = 0.0;
    double cumulative_executed_quantity = 0.0;
    double cumulative_executed_value = 0.0;
    double cumulative_executed_fee = 0.0;
    std::string reject_reason;
    std::string order_link_id;
    std::string created_at;
    std::string updated_at;
    double take_profit = 0.0;
    double stop_loss = 0.0;
    TriggerByType tp_trigger_by = TriggerByType::UNKNOWN;
    TriggerByType sl_trigger_by = TriggerByType::UNKNOWN;
    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

struct GetOrderResultData {
    std::uint64_t user_id = 0;
    std::string order_id;
    std::string symbol;
    OrderSide side = OrderSide::Buy;
    OrderType order_type;
    double price = 0.0;
    double qty = 0.0;
    TimeInForce time_in_force = TimeInForce::UNKNOWN;
    std::string order_status;
    double leaves_quantity = 0.0;
    std::string leaves_value;
    std::optional<double> cumulative_executed_quantity;  // what it has filled, none when left out
    std::optional<double> cumulative_executed_value;     // and for what, in the base coin
    double cumulative_executed_fee = 0.0;
    std::string reject_reason;
    std::string order_link_id;
    std::string created_at;
    double take_profit = 0.0;
    double stop_loss = 0.0;
    TriggerByType tp_trigger_by = TriggerByType::UNKNOWN;
    TriggerByType sl_trigger_by = TriggerByType::UNKNOWN;
    friend bool operator==(const GetOrderResultData&, const GetOrderResultData&) = default;
};

struct GetOrderResult {
    platform::json::PartialList<GetOrderResultData> data;  // each read on its own: one that does not read is set aside
    std::optional<std::uint64_t> current_page;             // the page answered, counted from 1; none when left out
    std::optional<std::uint64_t> last_page;                // the list's last page; none when left out
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

}  // namespace ri_vevizidav::zoomex::models::inverse

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::CreateOrderResult> {
    using T = ri_vevizidav::zoomex::models::inverse::CreateOrderResult;
    using N = zq_core::utils::NumberText;
    using I = zq_core::utils::UnsignedText;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", json::field(&T::user_id, "user_id").with<I>().defaulted(),
        json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>(), json::field(&T::symbol, "symbol"),
        json::field(&T::side, "side"), json::field(&T::order_type, "order_type"),
        json::field(&T::price, "price").with<N>(), json::field(&T::qty, "qty").with<N>(),
        json::field(&T::time_in_force, "time_in_force"), json::field(&T::order_status, "order_status").defaulted(),
        json::field(&T::last_exec_time, "last_exec_time").with<I>().defaulted(),
        json::field(&T::last_exec_price, "last_exec_price").with<N>().defaulted(),
        json::field(&T::leaves_quantity, "leaves_quantity").alias("leaves_qty").with<N>().defaulted(),
        json::field(&T::cumulative_executed_quantity, "cumulative_executed_quantity")
            .alias("cum_exec_qty")
            .with<N>()
            .defaulted(),
        json::field(&T::cumulative_executed_value, "cumulative_executed_value")
            .alias("cum_exec_value")
            .with<N>()
            .defaulted(),
        json::field(&T::cumulative_executed_fee, "cumulative_executed_fee").alias("cum_exec_fee").with<N>().defaulted(),
        json::field(&T::reject_reason, "reject_reason").defaulted(), json::field(&T::order_link_id, "order_link_id"),
        json::field(&T::created_at, "created_at").defaulted(), json::field(&T::updated_at, "updated_at").defaulted(),
        json::field(&T::take_profit, "take_profit").with<N>().defaulted(),
        json::field(&T::stop_loss, "stop_loss").with<N>().defaulted(),
        json::field(&T::tp_trigger_by, "tp_trigger_by").defaulted(),
        json::field(&T::sl_trigger_by, "sl_trigger_by").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::GetOrderResultData> {
    using T = ri_vevizidav::zoomex::models::inverse::GetOrderResultData;
    using N = zq_core::utils::NumberText;
    using I = zq_core::utils::UnsignedText;
    static constexpr auto description = json::record<T>(
        "GetOrderResultData", json::field(&T::user_id, "user_id").with<I>().defaulted(),
        json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>(), json::field(&T::symbol, "symbol"),
        json::field(&T::side, "side"), json::field(&T::order_type, "order_type"),
        json::field(&T::price, "price").with<N>(), json::field(&T::qty, "qty").with<N>(),
        json::field(&T::time_in_force, "time_in_force"), json::field(&T::order_status, "order_status"),
        json::field(&T::leaves_quantity, "leaves_quantity").alias("leaves_qty").with<N>().defaulted(),
        json::field(&T::leaves_value, "leaves_value").defaulted(),
        json::field(&T::cumulative_executed_quantity, "cumulative_executed_quantity")
            .alias("cum_exec_qty")
            .with<zq_core::utils::OptionalNumberText>()
            .defaulted(),
        json::field(&T::cumulative_executed_value, "cumulative_executed_value")
            .alias("cum_exec_value")
            .with<zq_core::utils::OptionalNumberText>()
            .defaulted(),
        json::field(&T::cumulative_executed_fee, "cumulative_executed_fee").alias("cum_exec_fee").with<N>().defaulted(),
        json::field(&T::reject_reason, "reject_reason").defaulted(), json::field(&T::order_link_id, "order_link_id"),
        json::field(&T::created_at, "created_at").defaulted(),
        json::field(&T::take_profit, "take_profit").with<N>().defaulted(),
        json::field(&T::stop_loss, "stop_loss").with<N>().defaulted(),
        json::field(&T::tp_trigger_by, "tp_trigger_by").defaulted(),
        json::field(&T::sl_trigger_by, "sl_trigger_by").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::GetOrderResult> {
    using T = ri_vevizidav::zoomex::models::inverse::GetOrderResult;
    static constexpr auto description =
        json::record<T>("GetOrderResult", json::field(&T::data, "data"), json::field(&T::current_page, "current_page"),
                        json::field(&T::last_page, "last_page"));
};
