/*
 * Declares sample types and, in platform::json, the Describe specialisations that tell the JSON
 * code how to read, write and name them. The types stay plain data: names, accepted spellings and
 * field rules live in the descriptions alone. A new member therefore needs a matching field entry
 * to take part in JSON.
 */
#pragma once

// Small records exercising every part of the description mechanism.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"

namespace platform::json::testing {

enum class Side { Buy, Sell };

// A number that may come as JSON text: "1,000.5" -> 1000.5, 2 -> 2.0.
struct NumberOrText {
    // Use out only when the result is a success: text such as "12x" has already stored 12 in it by
    // the time the error is returned.
    static Result read(ValueRef value, double& out);
    static void write(Output& out, const double& value);
};

struct Fill {
    std::string id;
    double price = 0;
};

struct Order {
    std::string order_id;
    double qty = 0;
    std::optional<double> trigger_price;
    Side side = Side::Buy;
    std::int64_t created = 0;
    std::vector<Fill> fills;
    // Not zero, so a kept default can be told from a value-initialised integer.
    std::uint32_t retries = 7;
};

struct Strict {
    int a = 0;
};

// An id it cannot do without, and what it can: tolerant fields.
struct Tolerant {
    std::string id;
    // The defaults of count, steps and side differ from 0, an empty vector and Buy, so a result
    // shows whether the record's own default was kept.
    std::uint32_t count = 3;
    std::optional<double> price;
    std::vector<std::uint32_t> steps{1};
    Side side = Side::Sell;

    friend bool operator==(const Tolerant&, const Tolerant&) = default;
};

struct Unit {};
struct Limit {
    double price = 0;
};
using Kind = std::variant<Unit, Limit, std::string>;

}  // namespace platform::json::testing

namespace platform::json {

template <>
struct Describe<testing::Side> {
    // Each side accepts three exact spellings, with no trimming: " Buy" with a leading space is
    // refused.
    static constexpr auto description = enumeration<testing::Side>(
        "Side", variant(testing::Side::Buy, "Buy").reads("BUY", "Buy", "buy").displays("buy"),
        variant(testing::Side::Sell, "Sell").reads("SELL", "Sell", "sell").displays("sell"));
};

template <>
struct Describe<testing::Fill> {
    static constexpr auto description =
        record<testing::Fill>("Fill", field(&testing::Fill::id, "id"), field(&testing::Fill::price, "price"));
};

template <>
struct Describe<testing::Order> {
    using O = testing::Order;
    // qty goes through NumberOrText, so it is written as a JSON string although the member is a
    // double.
    static constexpr auto description =
        record<O>("Order", field(&O::order_id, "order_id", "orderId").alias("order_id"),
                  field(&O::qty, "qty").with<testing::NumberOrText>(),
                  field(&O::trigger_price, "trigger_price", "triggerPrice").skip_if_none(), field(&O::side, "side"),
                  field(&O::created, "created", "createdTime"), field(&O::fills, "fills"),
                  field(&O::retries, "retries").defaulted());
};

template <>
struct Describe<testing::Strict> {
    static constexpr auto description =
        record<testing::Strict>("Strict", field(&testing::Strict::a, "a")).deny_unknown_fields();
};

template <>
struct Describe<testing::Tolerant> {
    using T = testing::Tolerant;
    static constexpr auto description = record<T>(
        "Tolerant", field(&T::id, "id"), field(&T::count, "count").tolerant(), field(&T::price, "price").tolerant(),
        field(&T::steps, "steps").tolerant(), field(&T::side, "side").tolerant());
};

template <>
struct Describe<testing::Limit> {
    static constexpr auto description = record<testing::Limit>("Limit", field(&testing::Limit::price, "price"));
};

template <>
struct Describe<testing::Kind> {
    // With external tagging the name is the single key around the content, as in {"Named":"x"}.
    // Unit has no content and is just the string "Unit".
    static constexpr auto description =
        variants<testing::Kind>("Kind", Tagging::external(), alternative<testing::Unit>("Unit"),
                                alternative<testing::Limit>("Limit"), alternative<std::string>("Named"));
};

}  // namespace platform::json
