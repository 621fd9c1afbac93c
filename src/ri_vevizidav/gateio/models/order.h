#pragma once

// Gate.io's futures order records, one family: the answer to a placement (and each placed entry of a batch),
// to an amendment, to a cancellation, and each order of the open-order list. They share their fields; they differ in
// their names, in `left` (an integer in the placement answer, a number in the others) and in the key the status is
// written under ("order_status" for placements and amendments, which read "status" too; "status" for listed and
// cancelled orders). `price` and `finish_time` are read from a number or a text and written as text. The fields the
// unified order returns (id, contract, size, price, tif, "is_reduce_only" and "text", the client order id, and a
// listed order's "left", which tells what it has filled) are required; every other reads as absent when left out
// ("auto_size" is sent for dual-mode close orders only).
//
// A price-triggered order is answered with its id alone (`TriggerOrderResult`); a placement's raw record is either
// (`PlacedOrder`). Each entry of a batch answer carries "succeeded" (required: an entry without it does not say
// what became of its order), and a refused one its "label" and "detail" (`BatchEntryVerdict`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/json/json.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

enum class OrderAnswer : std::uint8_t { Created, Replaced, Listed, Cancelled };

template <OrderAnswer Answer>
struct FuturesOrder {
    using Left = std::conditional_t<Answer == OrderAnswer::Created, std::int64_t, double>;

    std::uint64_t id = 0;
    std::uint64_t user = 0;
    double create_time = 0.0;
    std::optional<double> finish_time;
    std::optional<std::string> finish_as;
    std::string status;
    std::string contract;
    double size = 0.0;
    std::uint64_t iceberg = 0;
    double price = 0.0;
    std::optional<bool> close;
    bool is_close = false;
    std::optional<bool> reduce_only;
    bool is_reduce_only = false;
    bool is_liq = false;
    zq_core::domain::TimeInForce tif = zq_core::domain::TimeInForce::GTC;
    Left left{};
    std::string fill_price;
    std::string text;
    std::string tkfr;
    std::string mkfr;
    std::uint64_t refu = 0;
    std::optional<std::string> auto_size;

    friend bool operator==(const FuturesOrder&, const FuturesOrder&) = default;
};

using CreateOrderResult = FuturesOrder<OrderAnswer::Created>;
using ReplaceOrderResult = FuturesOrder<OrderAnswer::Replaced>;
using GetOrderResult = FuturesOrder<OrderAnswer::Listed>;
using CancelOrderResult = FuturesOrder<OrderAnswer::Cancelled>;

// "/api/v4/futures/<settle>/price_orders": the id of the trigger order.
struct TriggerOrderResult {
    std::uint64_t id = 0;

    friend bool operator==(const TriggerOrderResult&, const TriggerOrderResult&) = default;
};

// The raw record of a placement: the order, or the trigger order's id.
using PlacedOrder = std::variant<CreateOrderResult, TriggerOrderResult>;

// A text that Gate.io may send as null (read as empty); written as a text.
struct TextOrNull {
    static platform::json::Result read(platform::json::ValueRef value, std::string& out) {
        if (value.is_null()) {
            out.clear();
            return {};
        }
        return platform::json::read_into(value, out);
    }
    static void write(platform::json::Output& out, const std::string& value) {
        platform::json::write_value(out, value);
    }
};

// What decides an entry of a batch answer: placed or refused, and why (a label or message sent as null is empty).
struct BatchEntryVerdict {
    bool succeeded = false;
    std::string label;
    std::string detail;
};

}  // namespace ri_vevizidav::gateio::models

template <ri_vevizidav::gateio::models::OrderAnswer Answer>
struct platform::json::Describe<ri_vevizidav::gateio::models::FuturesOrder<Answer>> {
    using T = ri_vevizidav::gateio::models::FuturesOrder<Answer>;
    using OrderAnswer = ri_vevizidav::gateio::models::OrderAnswer;
    using Price = zq_core::utils::NumberText;
    using Time = zq_core::utils::OptionalNumberText;

    static constexpr std::string_view name = Answer == OrderAnswer::Created    ? "CreateOrderResult"
                                             : Answer == OrderAnswer::Replaced ? "ReplaceOrderResult"
                                             : Answer == OrderAnswer::Listed   ? "GetOrderResult"
                                                                               : "CancelOrderResult";
    static constexpr bool placed = Answer == OrderAnswer::Created || Answer == OrderAnswer::Replaced;

    static constexpr auto status_field() {
        if constexpr (placed) {
            return json::field(&T::status, "order_status").alias("status").defaulted();
        } else {
            return json::field(&T::status, "status").defaulted();
        }
    }
    // What is left of a listed order tells what it has filled: required there.
    static constexpr auto left_field() {
        if constexpr (Answer == OrderAnswer::Listed) {
            return json::field(&T::left, "left");
        } else {
            return json::field(&T::left, "left").defaulted();
        }
    }
    static constexpr auto make() {
        return json::record<T>(
            name, json::field(&T::id, "id"), json::field(&T::user, "user").defaulted(),
            json::field(&T::create_time, "create_time").defaulted(),
            json::field(&T::finish_time, "finish_time").template with<Time>().defaulted(),
            json::field(&T::finish_as, "finish_as"), status_field(), json::field(&T::contract, "contract"),
            json::field(&T::size, "size"), json::field(&T::iceberg, "iceberg").defaulted(),
            json::field(&T::price, "price").template with<Price>(), json::field(&T::close, "close"),
            json::field(&T::is_close, "is_close").defaulted(), json::field(&T::reduce_only, "reduce_only"),
            json::field(&T::is_reduce_only, "is_reduce_only"), json::field(&T::is_liq, "is_liq").defaulted(),
            json::field(&T::tif, "tif"), left_field(), json::field(&T::fill_price, "fill_price").defaulted(),
            json::field(&T::text, "text"), json::field(&T::tkfr, "tkfr").defaulted(),
            json::field(&T::mkfr, "mkfr").defaulted(), json::field(&T::refu, "refu").defaulted(),
            json::field(&T::auto_size, "auto_size"));
    }
    static constexpr auto description = make();
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::TriggerOrderResult> {
    using T = ri_vevizidav::gateio::models::TriggerOrderResult;
    static constexpr auto description = json::record<T>("TriggerOrderResult", json::field(&T::id, "id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::PlacedOrder> {
    using T = ri_vevizidav::gateio::models::PlacedOrder;
    static constexpr auto description =
        json::variants<T>("PlacedOrder", json::Tagging::untagged(),
                          json::alternative<ri_vevizidav::gateio::models::CreateOrderResult>("CreateOrderResult"),
                          json::alternative<ri_vevizidav::gateio::models::TriggerOrderResult>("TriggerOrderResult"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::BatchEntryVerdict> {
    using T = ri_vevizidav::gateio::models::BatchEntryVerdict;
    using Text = ri_vevizidav::gateio::models::TextOrNull;
    static constexpr auto description =
        json::record<T>("BatchEntryVerdict", json::field(&T::succeeded, "succeeded"),
                        json::field(&T::label, "label").with<Text>().defaulted(),
                        json::field(&T::detail, "detail").alias("message").with<Text>().defaulted());
};
