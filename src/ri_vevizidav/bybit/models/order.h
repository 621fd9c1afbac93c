#pragma once

// Bybit's answers about single orders: the acknowledgements of placing, amending and cancelling one order
// (the order id Bybit gave and the client's own id), the cancellation of all orders, and the order query
// ("/v5/order/realtime"), whose result holds the category, the cursor of the next page and the orders. Every key is
// required; in GetOrderData also where the value may be none (an empty text gives none, a missing key fails), except
// "parentOrderLinkId", which only an exit's record needs, and "marketUnit", which only a spot market order's may carry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// "/v5/order/create"
struct CreateOrderResult {
    std::string order_id;
    std::string order_link_id;

    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

// "/v5/order/amend"
struct ReplaceOrderResult {
    std::string order_id;
    std::string order_link_id;

    friend bool operator==(const ReplaceOrderResult&, const ReplaceOrderResult&) = default;
};

// "/v5/order/cancel"
struct CancelOrderResult {
    std::string order_id;
    std::string order_link_id;

    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

// "/v5/order/cancel-all": the orders it cancelled, and whether it cancelled every order the request named ("1"; "0"
// for none or only some of them). An answer without "success" (Bybit leaves it out for some accounts) says nothing
// against the list.
struct CancelAllResult {
    std::vector<CancelOrderResult> list;
    std::optional<std::string> success;

    friend bool operator==(const CancelAllResult&, const CancelAllResult&) = default;
};

// One order of an order query.
struct GetOrderData {
    std::string order_id;
    std::string order_link_id;
    std::string block_trade_id;
    std::string symbol;
    double price = 0.0;
    double qty = 0.0;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    std::string is_leverage;
    std::uint64_t position_idx = 0;
    std::string order_status;
    std::string cancel_type;
    std::string reject_reason;
    std::optional<double> avg_price;
    std::optional<double> leaves_qty;
    std::optional<double> leaves_value;
    std::optional<double> cum_exec_qty;
    std::optional<double> cum_exec_value;
    std::optional<double> cum_exec_fee;
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    zq_core::domain::OrderType order_type;
    std::string stop_order_type;
    // An exit Bybit made of another order's fill (`stop_order_type` PartialTakeProfit, ...): that order's client
    // order id, where the record names it.
    std::string parent_order_link_id;
    std::optional<double> order_iv;
    std::optional<double> trigger_price;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    std::string tp_trigger_by;
    std::string sl_trigger_by;
    std::uint64_t trigger_direction = 0;
    std::string trigger_by;
    std::optional<double> last_price_on_created;
    // A spot market order's unit of `qty`: "baseCoin", "quoteCoin", or empty (a market buy's is then the quote coin).
    std::string market_unit;
    bool reduce_only = false;
    bool close_on_trigger = false;
    std::uint64_t created_time = 0;
    std::uint64_t updated_time = 0;

    friend bool operator==(const GetOrderData&, const GetOrderData&) = default;
};

struct GetOrderResult {
    std::string next_page_cursor;
    std::string category;  // "spot", "linear", "inverse" or "option"
    std::vector<GetOrderData> list;

    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CreateOrderResult> {
    using T = ri_vevizidav::bybit::models::CreateOrderResult;
    static constexpr auto description =
        json::record<T>("CreateOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::ReplaceOrderResult> {
    using T = ri_vevizidav::bybit::models::ReplaceOrderResult;
    static constexpr auto description =
        json::record<T>("ReplaceOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CancelOrderResult> {
    using T = ri_vevizidav::bybit::models::CancelOrderResult;
    static constexpr auto description =
        json::record<T>("CancelOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CancelAllResult> {
    using T = ri_vevizidav::bybit::models::CancelAllResult;
    static constexpr auto description =
        json::record<T>("CancelAllResult", json::field(&T::list, "list"), json::field(&T::success, "success"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOrderData> {
    using T = ri_vevizidav::bybit::models::GetOrderData;
    using StringOrFloat = zq_core::utils::StringOrFloat;
    using StringOrFloatOpt = zq_core::utils::StringOrFloatOpt;
    using StringOrU64 = zq_core::utils::StringOrU64;
    using OptionalFromStr = zq_core::utils::OptionalFromStr;
    static constexpr auto description = json::record<T>(
        "GetOrderData", json::field(&T::order_id, "order_id", "orderId"),
        json::field(&T::order_link_id, "order_link_id", "orderLinkId"),
        json::field(&T::block_trade_id, "block_trade_id", "blockTradeId"), json::field(&T::symbol, "symbol"),
        json::field(&T::price, "price").with<StringOrFloat>(), json::field(&T::qty, "qty").with<StringOrFloat>(),
        json::field(&T::side, "side"), json::field(&T::is_leverage, "is_leverage", "isLeverage"),
        json::field(&T::position_idx, "position_idx", "positionIdx"),
        json::field(&T::order_status, "order_status", "orderStatus"),
        json::field(&T::cancel_type, "cancel_type", "cancelType"),
        json::field(&T::reject_reason, "reject_reason", "rejectReason"),
        json::field(&T::avg_price, "avg_price", "avgPrice").with<OptionalFromStr>(),
        json::field(&T::leaves_qty, "leaves_qty", "leavesQty").with<OptionalFromStr>(),
        json::field(&T::leaves_value, "leaves_value", "leavesValue").with<OptionalFromStr>(),
        json::field(&T::cum_exec_qty, "cum_exec_qty", "cumExecQty").with<OptionalFromStr>(),
        json::field(&T::cum_exec_value, "cum_exec_value", "cumExecValue").with<OptionalFromStr>(),
        json::field(&T::cum_exec_fee, "cum_exec_fee", "cumExecFee").with<OptionalFromStr>(),
        json::field(&T::time_in_force, "time_in_force", "timeInForce"),
        json::field(&T::order_type, "order_type", "orderType"),
        json::field(&T::stop_order_type, "stop_order_type", "stopOrderType"),
        json::field(&T::parent_order_link_id, "parent_order_link_id", "parentOrderLinkId").tolerant(),
        json::field(&T::order_iv, "order_iv", "orderIv").with<StringOrFloatOpt>(),
        json::field(&T::trigger_price, "trigger_price", "triggerPrice").with<OptionalFromStr>(),
        json::field(&T::take_profit, "take_profit", "takeProfit").with<OptionalFromStr>(),
        json::field(&T::stop_loss, "stop_loss", "stopLoss").with<OptionalFromStr>(),
        json::field(&T::tp_trigger_by, "tp_trigger_by", "tpTriggerBy"),
        json::field(&T::sl_trigger_by, "sl_trigger_by", "slTriggerBy"),
        json::field(&T::trigger_direction, "trigger_direction", "triggerDirection").with<StringOrU64>(),
        json::field(&T::trigger_by, "trigger_by", "triggerBy"),
        json::field(&T::last_price_on_created, "last_price_on_created", "lastPriceOnCreated").with<OptionalFromStr>(),
        json::field(&T::market_unit, "market_unit", "marketUnit").tolerant(),
        json::field(&T::reduce_only, "reduce_only", "reduceOnly"),
        json::field(&T::close_on_trigger, "close_on_trigger", "closeOnTrigger"),
        json::field(&T::created_time, "created_time", "createdTime").with<StringOrU64>(),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<StringOrU64>());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOrderResult> {
    using T = ri_vevizidav::bybit::models::GetOrderResult;
    static constexpr auto description =
        json::record<T>("GetOrderResult", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"),
                        json::field(&T::category, "category"), json::field(&T::list, "list"));
};

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_ORDER_READERS(declare)                                                              \
    declare(ri_vevizidav::bybit::models::CreateOrderResult);                                         \
    declare(ri_vevizidav::bybit::models::ReplaceOrderResult);                                        \
    declare(ri_vevizidav::bybit::models::CancelOrderResult);                                         \
    declare(ri_vevizidav::bybit::models::CancelAllResult);                                           \
    declare(ri_vevizidav::bybit::models::GetOrderData);                                              \
    declare(ri_vevizidav::bybit::models::GetOrderResult);                                            \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::CreateOrderResult>);  \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::ReplaceOrderResult>); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::CancelOrderResult>);  \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::CancelAllResult>);    \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetOrderResult>)
KN_BYBIT_ORDER_READERS(KN_JSON_EXTERN_READER);
