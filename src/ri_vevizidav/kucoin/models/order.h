#pragma once

// KuCoin's order records of the spot and spot-margin markets: the placement answer, the two cancellation answers
// and the record a cancellation reports, the open-order page and its orders, and a batch placement's entries.
// Fields are read under KuCoin's camel-case keys or their own names, and text fields take KuCoin's booleans, numbers
// and nulls too (scalar_text.h). What an operation reports is required: an order's id (a text, never empty), a
// cancellation's ids, an open order's pair, side, type, time in force, price, size and client id (null reads as
// none); any other field the answer leaves out reads as empty, zero or none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/order_page.h"
#include "ri_vevizidav/kucoin/models/scalar_text.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

// A placed order (POST "/api/v1/orders", "/api/v1/margin/order"); written under the snake-case names.
struct CreateOrderResult {
    std::string order_id;
    std::optional<double> borrow_size;  // margin orders
    std::optional<std::string> loan_apply_id;

    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

// The answer to a cancel by exchange id: {"cancelledOrderIds": [...]}.
struct CancelledOrderIds {
    std::vector<std::string> order_id;

    friend bool operator==(const CancelledOrderIds&, const CancelledOrderIds&) = default;
};

// The answer to a cancel by client id: {"cancelledOrderId": ..., "clientOid": ...}.
struct ClientOrderIdCancelOrderResult {
    std::string order_id;
    std::string client_order_id;

    friend bool operator==(const ClientOrderIdCancelOrderResult&, const ClientOrderIdCancelOrderResult&) = default;
};

// What a cancellation reports, from either answer: the cancelled order's exchange id and its client id (empty
// after a cancel by exchange id). Written as {"order_id", "client_order_id"}.
struct CancelOrderResult {
    std::string order_id;
    std::string client_order_id;

    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

// One open order (GET "/api/v1/orders").
struct GetOrderResult {
    std::string id;
    std::string symbol;  // BTC-USDT
    std::string op_type;
    std::string order_type;  // "limit", "market"
    std::string side;        // "buy", "sell"
    std::optional<double> price;
    std::optional<double> size;
    std::string funds;
    std::string deal_funds;
    std::string deal_size;
    std::string fee;
    std::string fee_currency;
    std::string stp;
    std::string stop;
    bool stop_triggered = false;
    std::string stop_price;
    std::string time_in_force;  // "GTC", "GTT", "IOC", "FOK"
    bool post_only = false;
    bool hidden = false;
    bool iceberg = false;
    std::string visible_size;
    std::string cancel_after;
    std::string channel;
    std::optional<std::string> client_order_id;
    std::optional<std::string> remark;
    std::optional<std::string> tags;
    bool is_active = false;
    bool cancel_exist = false;
    std::optional<std::uint64_t> created_at;
    std::string trade_type;

    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

// One page of open orders.
using GetOrderResultData = OrderPage<GetOrderResult>;

// One entry of a batch placement's answer (POST "/api/v1/orders/multi"): the placed order ("status" "success" or
// "success" true, with its id), or with "status" "fail" (or "success" false) the refusal in "failMsg"; an entry that
// says neither may have been placed. The order's terms read as empty or none when left out, as KuCoin's documented
// answer of the high-frequency batch leaves them. Written under the snake-case names.
struct CreateBatchOrderResult {
    std::string symbol;
    std::string order_type;
    std::string side;
    std::optional<double> price;
    std::optional<double> size;
    std::string funds;
    std::string stp;
    std::string stop;
    std::string stop_price;
    std::string time_in_force;
    std::string cancel_after;
    std::string post_only;
    std::string hidden;
    std::string iceberge;
    std::string iceberg;
    std::string visible_size;
    std::string channel;
    std::string id;
    std::string status;
    std::string fail_msg;
    std::string client_order_id;
    std::optional<bool> success;

    // "fail" status or a false "success".
    bool failed() const { return status == "fail" || success == false; }
    // "success" status or a true "success".
    bool placed() const { return status == "success" || success == true; }

    friend bool operator==(const CreateBatchOrderResult&, const CreateBatchOrderResult&) = default;
};

}  // namespace ri_vevizidav::kucoin::models

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::CreateOrderResult> {
    using T = ri_vevizidav::kucoin::models::CreateOrderResult;
    using Size = zq_core::utils::OptionalNumberText;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", json::field(&T::order_id, "order_id").alias("orderId").with<zq_core::utils::IdText>(),
        json::field(&T::borrow_size, "borrow_size").alias("borrowSize").with<Size>().defaulted(),
        json::field(&T::loan_apply_id, "loan_apply_id").alias("loanApplyId"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::CancelledOrderIds> {
    using T = ri_vevizidav::kucoin::models::CancelledOrderIds;
    static constexpr auto description = json::record<T>(
        "CancelOrderResult", json::field(&T::order_id, "order_id", "cancelledOrderIds").alias("order_id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::ClientOrderIdCancelOrderResult> {
    using T = ri_vevizidav::kucoin::models::ClientOrderIdCancelOrderResult;
    static constexpr auto description = json::record<T>(
        "ClientOrderIdCancelOrderResult",
        json::field(&T::order_id, "order_id", "cancelledOrderId").alias("order_id").with<zq_core::utils::IdText>(),
        json::field(&T::client_order_id, "client_order_id", "clientOid")
            .alias("client_order_id")
            .with<zq_core::utils::IdText>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::CancelOrderResult> {
    using T = ri_vevizidav::kucoin::models::CancelOrderResult;
    static constexpr auto description = json::record<T>("CancelOrderResult", json::field(&T::order_id, "order_id"),
                                                        json::field(&T::client_order_id, "client_order_id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::GetOrderResult> {
    using T = ri_vevizidav::kucoin::models::GetOrderResult;
    using Text = ri_vevizidav::kucoin::models::ScalarText;
    using Figure = ri_vevizidav::kucoin::models::FigureScalarText;
    using Number = zq_core::utils::StringOrFloatOpt;
    using Time = zq_core::utils::StringOrU64Opt;
    static constexpr auto description = json::record<T>(
        "GetOrderResult", json::field(&T::id, "id").with<zq_core::utils::IdText>(),
        json::field(&T::symbol, "symbol").with<Text>(),
        json::field(&T::op_type, "op_type", "opType").alias("op_type").with<Text>().defaulted(),
        json::field(&T::order_type, "order_type", "type").alias("order_type").with<Text>(),
        json::field(&T::side, "side").with<Text>(), json::field(&T::price, "price").with<Number>(),
        json::field(&T::size, "size").with<Number>(), json::field(&T::funds, "funds").with<Figure>().defaulted(),
        json::field(&T::deal_funds, "deal_funds", "dealFunds").alias("deal_funds").with<Figure>().defaulted(),
        json::field(&T::deal_size, "deal_size", "dealSize").alias("deal_size").with<Figure>().defaulted(),
        json::field(&T::fee, "fee").with<Figure>().defaulted(),
        json::field(&T::fee_currency, "fee_currency", "feeCurrency").alias("fee_currency").with<Text>().defaulted(),
        json::field(&T::stp, "stp").with<Text>().defaulted(), json::field(&T::stop, "stop").with<Text>().defaulted(),
        json::field(&T::stop_triggered, "stop_triggered", "stopTriggered").alias("stop_triggered").defaulted(),
        json::field(&T::stop_price, "stop_price", "stopPrice").alias("stop_price").with<Figure>().defaulted(),
        json::field(&T::time_in_force, "time_in_force", "timeInForce").alias("time_in_force").with<Text>(),
        json::field(&T::post_only, "post_only", "postOnly").alias("post_only").defaulted(),
        json::field(&T::hidden, "hidden").defaulted(), json::field(&T::iceberg, "iceberg").defaulted(),
        json::field(&T::visible_size, "visible_size", "visibleSize").alias("visible_size").with<Figure>().defaulted(),
        json::field(&T::cancel_after, "cancel_after", "cancelAfter").alias("cancel_after").with<Text>().defaulted(),
        json::field(&T::channel, "channel").with<Text>().defaulted(),
        json::field(&T::client_order_id, "client_order_id", "clientOid").alias("client_order_id").required(),
        json::field(&T::remark, "remark"), json::field(&T::tags, "tags"),
        json::field(&T::is_active, "is_active", "isActive").alias("is_active", "active").defaulted(),
        json::field(&T::cancel_exist, "cancel_exist", "cancelExist").alias("cancel_exist").defaulted(),
        json::field(&T::created_at, "created_at", "createdAt").alias("created_at").with<Time>().defaulted(),
        json::field(&T::trade_type, "trade_type", "tradeType").alias("trade_type").with<Text>().defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::CreateBatchOrderResult> {
    using T = ri_vevizidav::kucoin::models::CreateBatchOrderResult;
    using Text = ri_vevizidav::kucoin::models::ScalarText;
    using Number = zq_core::utils::OptionalNumberText;
    static constexpr auto description = json::record<T>(
        "CreateBatchOrderResult", json::field(&T::symbol, "symbol").with<Text>().defaulted(),
        json::field(&T::order_type, "order_type").alias("type").with<Text>().defaulted(),
        json::field(&T::side, "side").with<Text>().defaulted(),
        json::field(&T::price, "price").with<Number>().defaulted(),
        json::field(&T::size, "size").with<Number>().defaulted(),
        json::field(&T::funds, "funds").with<Text>().defaulted(), json::field(&T::stp, "stp").with<Text>().defaulted(),
        json::field(&T::stop, "stop").with<Text>().defaulted(),
        json::field(&T::stop_price, "stop_price").alias("stopPrice").with<Text>().defaulted(),
        json::field(&T::time_in_force, "time_in_force").alias("timeInForce").with<Text>().defaulted(),
        json::field(&T::cancel_after, "cancel_after").alias("cancelAfter").with<Text>().defaulted(),
        json::field(&T::post_only, "post_only").alias("postOnly").with<Text>().defaulted(),
        json::field(&T::hidden, "hidden").with<Text>().defaulted(),
        json::field(&T::iceberge, "iceberge").with<Text>().defaulted(),
        json::field(&T::iceberg, "iceberg").with<Text>().defaulted(),
        json::field(&T::visible_size, "visible_size").alias("visibleSize").with<Text>().defaulted(),
        json::field(&T::channel, "channel").with<Text>().defaulted(),
        json::field(&T::id, "id").alias("orderId").with<Text>().defaulted(),
        json::field(&T::status, "status").with<Text>().defaulted(),
        json::field(&T::fail_msg, "fail_msg").alias("failMsg").with<Text>().defaulted(),
        json::field(&T::client_order_id, "client_order_id").alias("clientOid").with<Text>().defaulted(),
        json::field(&T::success, "success").skip_if_none());
};
