#pragma once

// Paradigm's order answers: a placement's and a replacement's (one order, no envelope), one page of open orders
// with each order's history, and the record a cancellation builds itself. Amounts and prices come as text; the
// order type is read under "order_type" or "type". Placement and replacement answers, and the cancellation record,
// are written as the raw record of the unified order answers.
//
// Required: the order's id (a non-empty text) in every answer, a page's "results", and what an open order gives the
// unified order (side, type, time in force, price, amount). The rest is kept in the raw record only and reads as
// absent when left out: a placement's and a replacement's unified fields come from the request.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/partial_list.h"
#include "ri_vevizidav/paradigm/models/fields.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::paradigm::models {

struct CreateOrderResult {
    std::string id;
    std::string strategy_id;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    double price = 0.0;
    double amount_decimal = 0.0;
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    std::uint64_t created_at = 0;
    zq_core::domain::OrderType order_type;
    std::optional<std::string> label;
    std::string account_name;
    zq_core::domain::OrderStatus state = zq_core::domain::OrderStatus::Created;
    bool post_only = false;

    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

// As the placement's, with the type and state kept as sent.
struct ReplaceOrderResult {
    std::string id;
    std::string strategy_id;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    double price = 0.0;
    double amount_decimal = 0.0;
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    std::uint64_t created_at = 0;
    std::string order_type;
    std::string state;
    std::optional<std::string> label;
    std::string account_name;
    bool post_only = false;

    friend bool operator==(const ReplaceOrderResult&, const ReplaceOrderResult&) = default;
};

struct OrderEvent {
    std::uint64_t datetime = 0;
    zq_core::domain::OrderStatus state = zq_core::domain::OrderStatus::Created;
    std::optional<std::string> reason;
    std::string description;

    friend bool operator==(const OrderEvent&, const OrderEvent&) = default;
};

struct OrderResult {
    std::string id;
    std::string strategy_id;
    zq_core::domain::OrderStatus state = zq_core::domain::OrderStatus::Created;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    zq_core::domain::OrderType order_type;
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    std::uint64_t created_at = 0;
    std::string venue;
    double amount_decimal = 0.0;
    double price = 0.0;
    std::optional<std::string> label;
    double pending_fill_amount_decimal = 0.0;
    double filled_amount_decimal = 0.0;
    double canceled_amount_decimal = 0.0;
    std::string account_name;
    bool post_only = false;
    std::vector<OrderEvent> events;

    friend bool operator==(const OrderResult&, const OrderResult&) = default;
};

// One page of open orders ("/v1/fs/orders", paged by "cursor").
struct GetOrderResult {
    std::optional<std::string> prev;
    std::optional<std::string> next;                   // none on the last page
    platform::json::PartialList<OrderResult> results;  // each read on its own: one that does not read is set aside

    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

// What a cancellation answers: the id cancelled and an empty link id ("orderId", "orderLinkId").
struct CancelOrderResult {
    std::string order_id;
    std::string order_link_id;

    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

}  // namespace ri_vevizidav::paradigm::models

#define KN_PARADIGM_ORDER_TYPE json::field(&T::order_type, "order_type").alias("type")

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::CreateOrderResult> {
    using T = ri_vevizidav::paradigm::models::CreateOrderResult;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", KN_PARADIGM_ID(id), KN_PARADIGM_ONE_WORD(strategy_id).defaulted(),
        KN_PARADIGM_ONE_WORD(side).defaulted(), KN_PARADIGM_FROM_TEXT(price).defaulted(),
        KN_PARADIGM_FROM_TEXT(amount_decimal).defaulted(), KN_PARADIGM_ONE_WORD(time_in_force).defaulted(),
        KN_PARADIGM_ONE_WORD(created_at).defaulted(), KN_PARADIGM_ORDER_TYPE.defaulted(),
        KN_PARADIGM_ONE_WORD(label).defaulted(), KN_PARADIGM_ONE_WORD(account_name).defaulted(),
        KN_PARADIGM_ONE_WORD(state).defaulted(), KN_PARADIGM_ONE_WORD(post_only).defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::ReplaceOrderResult> {
    using T = ri_vevizidav::paradigm::models::ReplaceOrderResult;
    static constexpr auto description = json::record<T>(
        "ReplaceOrderResult", KN_PARADIGM_ID(id), KN_PARADIGM_ONE_WORD(strategy_id).defaulted(),
        KN_PARADIGM_ONE_WORD(side).defaulted(), KN_PARADIGM_FROM_TEXT(price).defaulted(),
        KN_PARADIGM_FROM_TEXT(amount_decimal).defaulted(), KN_PARADIGM_ONE_WORD(time_in_force).defaulted(),
        KN_PARADIGM_ONE_WORD(created_at).defaulted(), KN_PARADIGM_ORDER_TYPE.defaulted(),
        KN_PARADIGM_ONE_WORD(state).defaulted(), KN_PARADIGM_ONE_WORD(label).defaulted(),
        KN_PARADIGM_ONE_WORD(account_name).defaulted(), KN_PARADIGM_ONE_WORD(post_only).defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::OrderEvent> {
    using T = ri_vevizidav::paradigm::models::OrderEvent;
    static constexpr auto description = json::record<T>(
        "OrderEvent", KN_PARADIGM_ONE_WORD(datetime).defaulted(), KN_PARADIGM_ONE_WORD(state).defaulted(),
        KN_PARADIGM_ONE_WORD(reason).defaulted(), KN_PARADIGM_ONE_WORD(description).defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::OrderResult> {
    using T = ri_vevizidav::paradigm::models::OrderResult;
    static constexpr auto description = json::record<T>(
        "OrderResult", KN_PARADIGM_ID(id), KN_PARADIGM_ONE_WORD(strategy_id).defaulted(),
        KN_PARADIGM_ONE_WORD(state).defaulted(), KN_PARADIGM_ONE_WORD(side), KN_PARADIGM_ORDER_TYPE,
        KN_PARADIGM_ONE_WORD(time_in_force), KN_PARADIGM_ONE_WORD(created_at).defaulted(),
        KN_PARADIGM_ONE_WORD(venue).defaulted(), KN_PARADIGM_FROM_TEXT(amount_decimal), KN_PARADIGM_FROM_TEXT(price),
        KN_PARADIGM_ONE_WORD(label).defaulted(), KN_PARADIGM_FROM_TEXT(pending_fill_amount_decimal).defaulted(),
        KN_PARADIGM_FROM_TEXT(filled_amount_decimal).defaulted(),
        KN_PARADIGM_FROM_TEXT(canceled_amount_decimal).defaulted(), KN_PARADIGM_ONE_WORD(account_name).defaulted(),
        KN_PARADIGM_ONE_WORD(post_only).defaulted(), KN_PARADIGM_ONE_WORD(events).defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::GetOrderResult> {
    using T = ri_vevizidav::paradigm::models::GetOrderResult;
    static constexpr auto description =
        json::record<T>("GetOrderResult", KN_PARADIGM_ONE_WORD(prev).defaulted(),
                        KN_PARADIGM_ONE_WORD(next).defaulted(), KN_PARADIGM_ONE_WORD(results));
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::CancelOrderResult> {
    using T = ri_vevizidav::paradigm::models::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"));
};

#undef KN_PARADIGM_ORDER_TYPE
