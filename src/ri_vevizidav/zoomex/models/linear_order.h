#pragma once

// The order records of Zoomex's linear (USDT-contract) market: a placement's `CreateOrderResult` (also written, as
// the raw record of the unified answer: numbers as texts, "cum_exec_*" under their long names) and an open-orders
// answer's `GetOrderResult` of `GetOrderResultData`. Required: "data", "order_id" (a non-empty text) and what the
// unified order takes from the record (symbol, side, type, time in force, price, quantity, client order id,
// reduce-only flag), and a listed order's status; a field kept only in the raw record reads as zero, empty or none
// when Zoomex leaves it out.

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

namespace ri_vevizidav::zoomex::models::linear {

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
    double last_exec_price = 0.0;
    double cumulative_executed_quantity = 0.0;
    double cumulative_executed_value = 0.0;
    double cumulative_executed_fee = 0.0;
    bool reduce_only = false;
    bool close_on_trigger = false;
    std::string order_link_id;
    std::string created_time;
    std::string updated_time;
    double take_profit = 0.0;
    double stop_loss = 0.0;
    TriggerByType tp_trigger_by = TriggerByType::UNKNOWN;
    TriggerByType sl_trigger_by = TriggerByType::UNKNOWN;
    std::uint8_t position_idx = 0;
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
    double last_exec_price = 0.0;
    std::optional<double> cum_exec_qty;    // what it has filled, none when left out
    std::optional<double> cum_exec_value;  // and for what, in the quote currency
    double cum_exec_fee = 0.0;
    bool reduce_only = false;
    bool close_on_trigger = false;
    std::string order_link_id;
    std::string created_time;
    std::string updated_time;
    double take_profit = 0.0;
    double stop_loss = 0.0;
    std::optional<TriggerByType> tp_trigger_by;
    std::optional<TriggerByType> sl_trigger_by;
    friend bool operator==(const GetOrderResultData&, const GetOrderResultData&) = default;
};

struct GetOrderResult {
    platform::json::PartialList<GetOrderResultData> data;  // each read on its own: one that does not read is set aside
    std::optional<std::uint64_t> current_page;             // the page answered, counted from 1; none when left out
    std::optional<std::uint64_t> last_page;                // the list's last page; none when left out
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

}  // namespace ri_vevizidav::zoomex::models::linear

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::CreateOrderResult> {
    using T = ri_vevizidav::zoomex::models::linear::CreateOrderResult;
    using N = zq_core::utils::NumberText;
    using I = zq_core::utils::UnsignedText;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", json::field(&T::user_id, "user_id").with<I>().defaulted(),
        json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>(), json::field(&T::symbol, "symbol"),
        json::field(&T::side, "side"), json::field(&T::order_type, "order_type"),
        json::field(&T::price, "price").with<N>(), json::field(&T::qty, "qty").with<N>(),
        json::field(&T::time_in_force, "time_in_force"), json::field(&T::order_status, "order_status").defaulted(),
        json::field(&T::last_exec_price, "last_exec_price").with<N>().defaulted(),
        json::field(&T::cumulative_executed_quantity, "cumulative_executed_quantity")
            .alias("cum_exec_qty")
            .with<N>()
            .defaulted(),
        json::field(&T::cumulative_executed_value, "cumulative_executed_value")
            .alias("cum_exec_value")
            .with<N>()
            .defaulted(),
        json::field(&T::cumulative_executed_fee, "cumulative_executed_fee").alias("cum_exec_fee").with<N>().defaulted(),
        json::field(&T::reduce_only, "reduce_only"), json::field(&T::close_on_trigger, "close_on_trigger").defaulted(),
        json::field(&T::order_link_id, "order_link_id"), json::field(&T::created_time, "created_time").defaulted(),
        json::field(&T::updated_time, "updated_time").defaulted(),
        json::field(&T::take_profit, "take_profit").with<N>().defaulted(),
        json::field(&T::stop_loss, "stop_loss").with<N>().defaulted(),
        json::field(&T::tp_trigger_by, "tp_trigger_by").defaulted(),
        json::field(&T::sl_trigger_by, "sl_trigger_by").defaulted(),
        json::field(&T::position_idx, "position_idx").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::GetOrderResultData> {
    using T = ri_vevizidav::zoomex::models::linear::GetOrderResultData;
    using N = zq_core::utils::NumberText;
    using I = zq_core::utils::UnsignedText;
    static constexpr auto description = json::record<T>(
        "GetOrderResultData", json::field(&T::user_id, "user_id").with<I>().defaulted(),
        json::field(&T::order_id, "order_id").with<zq_core::utils::IdText>(), json::field(&T::symbol, "symbol"),
        json::field(&T::side, "side"), json::field(&T::order_type, "order_type"),
        json::field(&T::price, "price").with<N>(), json::field(&T::qty, "qty").with<N>(),
        json::field(&T::time_in_force, "time_in_force"), json::field(&T::order_status, "order_status"),
        json::field(&T::last_exec_price, "last_exec_price").defaulted(),
        json::field(&T::cum_exec_qty, "cum_exec_qty").defaulted(),
        json::field(&T::cum_exec_value, "cum_exec_value").defaulted(),
        json::field(&T::cum_exec_fee, "cum_exec_fee").defaulted(), json::field(&T::reduce_only, "reduce_only"),
        json::field(&T::close_on_trigger, "close_on_trigger").defaulted(),
        json::field(&T::order_link_id, "order_link_id"), json::field(&T::created_time, "created_time").defaulted(),
        json::field(&T::updated_time, "updated_time").defaulted(),
        json::field(&T::take_profit, "take_profit").with<N>().defaulted(),
        json::field(&T::stop_loss, "stop_loss").with<N>().defaulted(), json::field(&T::tp_trigger_by, "tp_trigger_by"),
        json::field(&T::sl_trigger_by, "sl_trigger_by"));
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::GetOrderResult> {
    using T = ri_vevizidav::zoomex::models::linear::GetOrderResult;
    static constexpr auto description =
        json::record<T>("GetOrderResult", json::field(&T::data, "data"), json::field(&T::current_page, "current_page"),
                        json::field(&T::last_page, "last_page"));
};
