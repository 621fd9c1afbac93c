#pragma once

// The answers a trader learns its account's orders from after its order stream was down, each record of their
// lists read on its own (a record that does not read costs only itself): the open orders and the order history
// ("/v5/order/realtime", "/v5/order/history": GetOrderData records, order.h) and the fills ("/v5/execution/list").
//
// An execution record needs what a fill is: its symbol, order id and client order id, side, fill id, price,
// quantity, value, type and time (numbers as JSON numbers or their texts); what it tells of its order (type,
// quantity, price, what is left unfilled, the unit of a spot market order's figures) and its fee with the fee's coin
// are read where present ("" reads as absent); its other keys are not read.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

struct OrderPage {
    std::string next_page_cursor;
    std::string category;  // "spot", "linear", "inverse" or "option"
    platform::json::PartialList<GetOrderData> list;

    friend bool operator==(const OrderPage&, const OrderPage&) = default;
};

struct Execution {
    std::string symbol;
    std::string order_id;
    std::string order_link_id;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    std::string exec_id;
    double exec_price = 0.0;
    double exec_qty = 0.0;
    double exec_value = 0.0;
    std::string exec_type;  // "Trade", "AdlTrade", "BustTrade", "BlockTrade"; "Funding", "Settle", ... are no fills
    std::uint64_t exec_time = 0;
    // What the fill tells of its order (absent or "" where the record leaves it out).
    std::string order_type;
    std::optional<double> order_qty;
    std::optional<double> order_price;
    std::optional<double> leaves_qty;
    std::string stop_order_type;  // an exit's kind ("PartialTakeProfit", ...); "UNKNOWN" or absent for other orders
    std::string market_unit;      // a spot market order's unit of `order_qty` and `leaves_qty` ("baseCoin", ...)
    // The fee and the coin it is paid in ("BTC" for a spot buy's), where the record tells them.
    std::optional<double> exec_fee;
    std::string fee_currency;

    friend bool operator==(const Execution&, const Execution&) = default;
};

struct ExecutionPage {
    std::string next_page_cursor;
    std::string category;
    platform::json::PartialList<Execution> list;

    friend bool operator==(const ExecutionPage&, const ExecutionPage&) = default;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::OrderPage> {
    using T = ri_vevizidav::bybit::models::OrderPage;
    static constexpr auto description =
        json::record<T>("OrderPage", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"),
                        json::field(&T::category, "category"), json::field(&T::list, "list"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Execution> {
    using T = ri_vevizidav::bybit::models::Execution;
    using StringOrFloat = zq_core::utils::StringOrFloat;
    using StringOrU64 = zq_core::utils::StringOrU64;
    using StringOrFloatOpt = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "Execution", json::field(&T::symbol, "symbol"), json::field(&T::order_id, "order_id", "orderId"),
        json::field(&T::order_link_id, "order_link_id", "orderLinkId"), json::field(&T::side, "side"),
        json::field(&T::exec_id, "exec_id", "execId"),
        json::field(&T::exec_price, "exec_price", "execPrice").with<StringOrFloat>(),
        json::field(&T::exec_qty, "exec_qty", "execQty").with<StringOrFloat>(),
        json::field(&T::exec_value, "exec_value", "execValue").with<StringOrFloat>(),
        json::field(&T::exec_type, "exec_type", "execType"),
        json::field(&T::exec_time, "exec_time", "execTime").with<StringOrU64>(),
        json::field(&T::order_type, "order_type", "orderType").defaulted(),
        json::field(&T::order_qty, "order_qty", "orderQty").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::order_price, "order_price", "orderPrice").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::leaves_qty, "leaves_qty", "leavesQty").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::stop_order_type, "stop_order_type", "stopOrderType").defaulted(),
        json::field(&T::market_unit, "market_unit", "marketUnit").defaulted(),
        json::field(&T::exec_fee, "exec_fee", "execFee").with<StringOrFloatOpt>().defaulted(),
        json::field(&T::fee_currency, "fee_currency", "feeCurrency").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::ExecutionPage> {
    using T = ri_vevizidav::bybit::models::ExecutionPage;
    static constexpr auto description =
        json::record<T>("ExecutionPage", json::field(&T::next_page_cursor, "next_page_cursor", "nextPageCursor"),
                        json::field(&T::category, "category"), json::field(&T::list, "list"));
};

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_ORDER_ACTIVITY_READERS(declare)                                            \
    declare(ri_vevizidav::bybit::models::OrderPage);                                        \
    declare(ri_vevizidav::bybit::models::Execution);                                        \
    declare(ri_vevizidav::bybit::models::ExecutionPage);                                    \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::OrderPage>); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::ExecutionPage>)
KN_BYBIT_ORDER_ACTIVITY_READERS(KN_JSON_EXTERN_READER);
