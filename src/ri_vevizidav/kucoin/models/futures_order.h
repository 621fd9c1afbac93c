#pragma once

// KuCoin's futures order records, shared by the USDT- and coin-margined markets: the placement answer, the
// cancellation answers (by exchange id a list of cancelled ids, models::CancelledOrderIds; by client id the client
// id alone) and what a cancellation reports, and the page of open (or untriggered stop) orders with its orders.
// Fields are read under KuCoin's camel-case keys or their own names, and text fields take KuCoin's numbers, booleans
// and nulls too (scalar_text.h). What an operation reports is required: an order's id (a text, never empty), the
// cancelled client id, an open order's contract, side, type, time in force, price (null: none), size, client id
// (null: none) and reduce-only flag; any other field the answer leaves out reads as empty, zero or none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/order_page.h"
#include "ri_vevizidav/kucoin/models/scalar_text.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models::futures {

// A placed order (POST "/api/v1/orders"); written as {"order_id"}.
struct CreateOrderResult {
    std::string order_id;

    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

// The answer to a cancel by client id: {"clientOid": ...}, which names no exchange id.
struct ClientOidCancelResult {
    std::string client_order_id;

    friend bool operator==(const ClientOidCancelResult&, const ClientOidCancelResult&) = default;
};

// What a cancellation reports: the cancelled ids after a cancel by exchange id, the client id after a cancel by
// client id. Written as {"cancelled_order_ids", "client_order_id"}.
struct CancelOrderResult {
    std::vector<std::string> cancelled_order_ids;
    std::string client_order_id;

    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

// One order of the open-order list (GET "/api/v1/orders"). `size` counts lots, and so does `deal_size`, what it has
// filled (required, as `deal_value`, its value: in the quote currency, in the base coin for inverse contracts).
struct GetOrderResult {
    std::string id;
    std::string symbol;      // XBTUSDTM
    std::string order_type;  // "limit", "market"
    std::string side;        // "buy", "sell"
    std::optional<double> price;
    double size = 0;
    double value = 0;
    double deal_value = 0;
    std::uint64_t deal_size = 0;
    std::string stp;
    std::string stop;  // "up", "down" or ""
    std::string stop_price_type;
    bool stop_triggered = false;
    std::optional<std::string> stop_price;
    std::string time_in_force;  // "GTC", "IOC"
    bool post_only = false;
    bool hidden = false;
    bool iceberg = false;
    std::string leverage;
    bool force_hold = false;
    bool close_order = false;
    std::string visible_size;
    std::optional<std::string> client_order_id;
    std::optional<std::string> remark;
    std::optional<std::string> tags;
    bool is_active = false;
    bool cancel_exist = false;
    std::optional<std::uint64_t> created_at;
    std::optional<std::uint64_t> updated_at;
    std::optional<std::uint64_t> end_at;
    std::uint64_t order_time = 0;
    std::string settle_currency;
    std::string status;
    std::string filled_value;
    std::uint64_t filled_size = 0;
    bool reduce_only = false;

    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

// One page of open orders.
using GetOrderResultData = models::OrderPage<GetOrderResult>;

}  // namespace ri_vevizidav::kucoin::models::futures

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::CreateOrderResult> {
    using T = ri_vevizidav::kucoin::models::futures::CreateOrderResult;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", json::field(&T::order_id, "order_id").alias("orderId").with<zq_core::utils::IdText>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::ClientOidCancelResult> {
    using T = ri_vevizidav::kucoin::models::futures::ClientOidCancelResult;
    static constexpr auto description =
        json::record<T>("ClientOidCancelResult", json::field(&T::client_order_id, "client_order_id", "clientOid")
                                                     .alias("client_order_id")
                                                     .with<zq_core::utils::IdText>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::CancelOrderResult> {
    using T = ri_vevizidav::kucoin::models::futures::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", json::field(&T::cancelled_order_ids, "cancelled_order_ids"),
                        json::field(&T::client_order_id, "client_order_id"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::GetOrderResult> {
    using T = ri_vevizidav::kucoin::models::futures::GetOrderResult;
    using Text = ri_vevizidav::kucoin::models::ScalarText;
    using Figure = ri_vevizidav::kucoin::models::FigureScalarText;
    using Number = zq_core::utils::StringOrFloat;
    using Count = zq_core::utils::StringOrU64;
    using Time = zq_core::utils::StringOrU64Opt;
    using Flag = zq_core::utils::StringOrBool;
    static constexpr auto description = json::record<T>(
        "GetOrderResult", json::field(&T::id, "id").with<zq_core::utils::IdText>(),
        json::field(&T::symbol, "symbol").with<Text>(),
        json::field(&T::order_type, "order_type", "type").alias("order_type").with<Text>(),
        json::field(&T::side, "side").with<Text>(),
        json::field(&T::price, "price").with<zq_core::utils::StringOrFloatOpt>(),
        json::field(&T::size, "size").with<Number>(), json::field(&T::value, "value").with<Number>().defaulted(),
        json::field(&T::deal_value, "deal_value", "dealValue").alias("deal_value").with<Number>(),
        json::field(&T::deal_size, "deal_size", "dealSize").alias("deal_size").with<Count>(),
        json::field(&T::stp, "stp").with<Text>().defaulted(), json::field(&T::stop, "stop").with<Text>().defaulted(),
        json::field(&T::stop_price_type, "stop_price_type", "stopPriceType")
            .alias("stop_price_type")
            .with<Text>()
            .defaulted(),
        json::field(&T::stop_triggered, "stop_triggered", "stopTriggered")
            .alias("stop_triggered")
            .with<Flag>()
            .defaulted(),
        json::field(&T::stop_price, "stop_price", "stopPrice")
            .alias("stop_price")
            .with<zq_core::utils::FigureText>()
            .defaulted(),
        json::field(&T::time_in_force, "time_in_force", "timeInForce").alias("time_in_force").with<Text>(),
        json::field(&T::post_only, "post_only", "postOnly").alias("post_only").with<Flag>().defaulted(),
        json::field(&T::hidden, "hidden").with<Flag>().defaulted(),
        json::field(&T::iceberg, "iceberg").with<Flag>().defaulted(),
        json::field(&T::leverage, "leverage").with<Figure>().defaulted(),
        json::field(&T::force_hold, "force_hold", "forceHold").alias("force_hold").with<Flag>().defaulted(),
        json::field(&T::close_order, "close_order", "closeOrder").alias("close_order").with<Flag>().defaulted(),
        json::field(&T::visible_size, "visible_size", "visibleSize").alias("visible_size").with<Figure>().defaulted(),
        json::field(&T::client_order_id, "client_order_id", "clientOid").alias("client_order_id").required(),
        json::field(&T::remark, "remark"), json::field(&T::tags, "tags"),
        json::field(&T::is_active, "is_active", "isActive").alias("is_active").with<Flag>().defaulted(),
        json::field(&T::cancel_exist, "cancel_exist", "cancelExist").alias("cancel_exist").with<Flag>().defaulted(),
        json::field(&T::created_at, "created_at", "createdAt").alias("created_at").with<Time>().defaulted(),
        json::field(&T::updated_at, "updated_at", "updatedAt").alias("updated_at").with<Time>().defaulted(),
        json::field(&T::end_at, "end_at", "endAt").alias("end_at").with<Time>().defaulted(),
        json::field(&T::order_time, "order_time", "orderTime").alias("order_time").with<Count>().defaulted(),
        json::field(&T::settle_currency, "settle_currency", "settleCurrency")
            .alias("settle_currency")
            .with<Text>()
            .defaulted(),
        json::field(&T::status, "status").with<Text>().defaulted(),
        json::field(&T::filled_value, "filled_value", "filledValue").alias("filled_value").with<Figure>().defaulted(),
        json::field(&T::filled_size, "filled_size", "filledSize").alias("filled_size").with<Count>().defaulted(),
        json::field(&T::reduce_only, "reduce_only", "reduceOnly").alias("reduce_only").with<Flag>());
};
