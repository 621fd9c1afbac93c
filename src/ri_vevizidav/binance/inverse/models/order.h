#pragma once

// The COIN-M futures order records: the answers to placing ("/dapi/v1/order", each element of
// "/dapi/v1/batchOrders"), cancelling and amending an order, and each order of "/dapi/v1/openOrders". Read from
// the exchange's keys and from their own snake-case names, under which they are written (the raw record of a
// unified answer). Quantities are contracts; quantity and price read from a number or decimal text and are
// written as text; the stop types read as the core's stop kinds (models/order_text.h), so read records through
// `read_orders`/`read_order`, which also fill their triggers. The informational "avgPrice", "cumQty" and
// "cumBase" are left out of some answers: they read as empty text (an open order's average price as 0) when absent;
// "timeInForce", which some of Binance's COIN-M orders are answered without, reads as none then.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_order.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::binance::inverse::models {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

struct CreateOrderResult {
    std::string client_order_id;
    std::string cum_qty;
    std::string cum_base;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    std::string avg_price;
    double orig_qty = 0.0;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    std::string pair;
    std::optional<TimeInForce> time_in_force;  // none where the answer leaves it out
    OrderType order_type;
    std::string orig_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

struct GetOrderResult {
    double avg_price = 0.0;
    std::string client_order_id;
    std::string cum_base;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    double orig_qty = 0.0;
    std::string orig_type;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    std::string pair;
    std::uint64_t time = 0;
    std::optional<TimeInForce> time_in_force;  // none where the answer leaves it out
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

struct CancelOrderResult {
    std::string average_price;
    std::string client_order_id;
    std::string cum_qty;
    std::string cum_base;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    double orig_qty = 0.0;
    std::string orig_type;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    std::string pair;
    std::optional<TimeInForce> time_in_force;  // none where the answer leaves it out
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

struct ReplaceOrderResult {
    std::uint64_t order_id = 0;
    std::string symbol;
    std::string status;
    std::string client_order_id;
    double price = 0.0;
    std::string avg_price;
    double orig_qty = 0.0;
    std::string executed_qty;
    std::string cum_qty;
    std::string cum_base;
    std::optional<TimeInForce> time_in_force;  // none where the answer leaves it out
    OrderType order_type;
    bool reduce_only = false;
    bool close_position = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string stop_price;
    std::string working_type;
    bool price_protect = false;
    std::string orig_type;
    std::uint64_t update_time = 0;
    friend bool operator==(const ReplaceOrderResult&, const ReplaceOrderResult&) = default;
};

using binance::models::read_order;
using binance::models::read_orders;

// The unified order of a record whose symbol the client knows; else "Cannot find symbol info for <symbol> in
// exchange BinanceInverse".
template <class Record>
std::expected<zq_core::domain::UnifiedOrder<Record>, zq_core::domain::GeneralError> to_unified_order(
    Record record, const binance::models::SymbolInfoMap& symbols) {
    if (!symbols.contains(record.symbol)) {
        return std::unexpected(zq_core::domain::GeneralError("Cannot find symbol info for " + record.symbol +
                                                             " in exchange BinanceInverse"));
    }
    return binance::models::to_unified_order(std::move(record));
}

}  // namespace ri_vevizidav::binance::inverse::models

namespace ri_vevizidav::binance::inverse::models::detail {
// The shared futures order fields, and "cumBase" of this market.
template <class T>
struct OrderKeys : binance::models::FuturesOrderKeys<T> {
    static constexpr auto cum_base() {
        return platform::json::field(&T::cum_base, "cum_base")
            .alias("cumBase")
            .defaulted()
            .template with<binance::models::FigureText>();
    }
    static constexpr auto time_in_force() { return binance::models::FuturesOrderKeys<T>::time_in_force().defaulted(); }
};
}  // namespace ri_vevizidav::binance::inverse::models::detail

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::CreateOrderResult> {
    using T = ri_vevizidav::binance::inverse::models::CreateOrderResult;
    using K = ri_vevizidav::binance::inverse::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", K::client_order_id(), K::cum_qty(), K::cum_base(), K::executed_qty(), K::order_id(),
        K::avg_price(), K::orig_qty(), K::price(), K::reduce_only(), K::side(), K::position_side(), K::status(),
        K::stop_price(), K::close_position(), K::symbol(), json::field(&T::pair, "pair"), K::time_in_force(),
        K::order_type(), K::orig_type(), K::update_time(), K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::GetOrderResult> {
    using T = ri_vevizidav::binance::inverse::models::GetOrderResult;
    using K = ri_vevizidav::binance::inverse::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "GetOrderResult",
        json::field(&T::avg_price, "avg_price").alias("avgPrice").with<ri_vevizidav::binance::models::FuturesQty>(),
        K::client_order_id(), K::cum_base(), K::executed_qty(), K::order_id(), K::orig_qty(), K::orig_type(),
        K::price(), K::reduce_only(), K::side(), K::position_side(), K::status(), K::stop_price(), K::close_position(),
        K::symbol(), json::field(&T::pair, "pair"), K::time(), K::time_in_force(), K::order_type(), K::update_time(),
        K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::CancelOrderResult> {
    using T = ri_vevizidav::binance::inverse::models::CancelOrderResult;
    using K = ri_vevizidav::binance::inverse::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "CancelOrderResult", json::field(&T::average_price, "average_price").alias("avgPrice").defaulted(),
        K::client_order_id(), K::cum_qty(), K::cum_base(), K::executed_qty(), K::order_id(), K::orig_qty(),
        K::orig_type(), K::price(), K::reduce_only(), K::side(), K::position_side(), K::status(), K::stop_price(),
        K::close_position(), K::symbol(), json::field(&T::pair, "pair"), K::time_in_force(), K::order_type(),
        K::update_time(), K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::ReplaceOrderResult> {
    using T = ri_vevizidav::binance::inverse::models::ReplaceOrderResult;
    using K = ri_vevizidav::binance::inverse::models::detail::OrderKeys<T>;
    static constexpr auto description = json::record<T>(
        "ReplaceOrderResult", K::order_id(), K::symbol(), K::status(), K::client_order_id(), K::price(), K::avg_price(),
        K::orig_qty(), K::executed_qty(), K::cum_qty(), K::cum_base(), K::time_in_force(), K::order_type(),
        K::reduce_only(), K::close_position(), K::side(), K::position_side(), K::stop_price(), K::working_type(),
        K::price_protect(), K::orig_type(), K::update_time());
};

KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::inverse::models, CreateOrderResult, BinanceInverse)
// An open order is priced by its limit, as on every market; what it filled is priced by its average fill price.
template <>
struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::inverse::models::GetOrderResult>
    : FuturesOrderFields<ri_vevizidav::binance::inverse::models::GetOrderResult,
                         zq_core::domain::exchanges::BinanceInverse> {
    using R = ri_vevizidav::binance::inverse::models::GetOrderResult;
    // In contracts, as the order's quantity. Its "cumBase" is in the base coin, not in contracts over the price:
    // the average price stands for it.
    static constexpr auto filled_quantity = &R::executed_qty;
    static constexpr auto fill_price = &R::avg_price;
};
KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::inverse::models, CancelOrderResult, BinanceInverse)
KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::inverse::models, ReplaceOrderResult, BinanceInverse)
