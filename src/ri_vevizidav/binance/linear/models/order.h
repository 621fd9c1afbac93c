/*
 * Defines one record for each kind of USD-M order answer, together with its JSON description and
 * its mapping to the unified order. The reader fills a record by way of Describe, read_order or
 * read_orders completes the stop trigger, and OrderFields then tells the shared conversion which
 * members hold the filled amounts. The records look alike but do not have the same members, so a
 * change to one has to be followed through its description and its field mapping.
 */
#pragma once

// The USD-M futures order records: the answers to placing ("/fapi/v1/order", each element of
// "/fapi/v1/batchOrders"), cancelling and amending an order, and each order of "/fapi/v1/openOrders". Read from
// the exchange's keys and from their own snake-case names; the placement, cancel and amend records are written
// under those names (the raw record of a unified answer). Quantity and price read from a number or decimal text
// and are written as text; the stop types read as the core's stop kinds (models/order_text.h), so read records
// through `read_orders`/`read_order`, which also fill their triggers. "avgPrice", "cumQty" and "cumQuote" are
// informational and left out of some answers: they read as empty text when absent.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_order.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::binance::linear::models {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

// The answer to a placement. A default-constructed record looks like a Buy order that is good till
// cancelled, so side and time_in_force mean nothing until the record has been read.
struct CreateOrderResult {
    std::string client_order_id;
    // The executed figures are kept as text, so they hold the exchange's digits unchanged, and may
    // be empty when the answer left them out.
    std::string cum_qty;
    std::string cum_quote;
    std::string executed_qty;
    std::uint64_t order_id = 0;
    std::string avg_price;
    // Held as numbers, unlike the executed figures, so equality compares them as exact doubles.
    double orig_qty = 0.0;
    double price = 0.0;
    bool reduce_only = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string status;
    // Text of the trigger price. The usable trigger is part of order_type and is filled by
    // read_order, not by the plain JSON reader.
    std::string stop_price;
    bool close_position = false;
    std::string symbol;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    // The type the order was placed with. Binance can report another current type once a stop
    // order has triggered, so this one and order_type may differ.
    std::string orig_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

// One open order. It alone has time, the creation time beside update_time, and it alone has no
// cum_qty; its executed quantity is found only in executed_qty.
struct GetOrderResult {
    std::string avg_price;
    std::string client_order_id;
    std::string cum_quote;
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
    std::uint64_t time = 0;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

// The answer to a cancellation. It has no avg_price, so a mean fill price can only be worked out
// from the other figures: a cum_quote of 300 over an executed_qty of 2 gives 150.
struct CancelOrderResult {
    std::string client_order_id;
    std::string cum_qty;
    std::string cum_quote;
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
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    std::uint64_t update_time = 0;
    std::string working_type;
    bool price_protect = false;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

// The answer to an amendment, with three members that the other records lack: price_match,
// self_trade_prevention_mode and good_till_date.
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
    std::string cum_quote;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    bool reduce_only = false;
    bool close_position = false;
    OrderSide side = OrderSide::Buy;
    std::string position_side;
    std::string stop_price;
    std::string working_type;
    bool price_protect = false;
    std::string orig_type;
    std::string price_match;
    std::string self_trade_prevention_mode;
    std::uint64_t update_time = 0;
    // Concerns orders that are good till a date; 0 is the initial value and not a date.
    std::uint64_t good_till_date = 0;
    friend bool operator==(const ReplaceOrderResult&, const ReplaceOrderResult&) = default;
};

using binance::models::read_order;
using binance::models::read_orders;

}  // namespace ri_vevizidav::binance::linear::models

namespace ri_vevizidav::binance::linear::models::detail {
// The shared futures order fields, and "cumQuote" of this market.
template <class T>
struct OrderKeys : binance::models::FuturesOrderKeys<T> {
    // Reads "cumQuote" or "cum_quote" through FigureText, and gives empty text when both are
    // absent. Being a function of a class template, it is compiled only for a record that calls
    // it. That is why OrderKeys can serve records with different members: GetOrderResult has no
    // cum_qty, and its description simply never asks for that key.
    static constexpr auto cum_quote() {
        // T is a template parameter, so the type of this chain is dependent, and the template
        // keyword below is needed for the compiler to parse with<...> as a template call.
        return platform::json::field(&T::cum_quote, "cum_quote")
            .alias("cumQuote")
            .defaulted()
            .template with<binance::models::FigureText>();
    }
};
}  // namespace ri_vevizidav::binance::linear::models::detail

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::CreateOrderResult> {
    using T = ri_vevizidav::binance::linear::models::CreateOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    // Lists the fields in the order of the struct. A member left out here would still compile but
    // would keep its initial value after reading.
    static constexpr auto description = json::record<T>(
        "CreateOrderResult", K::client_order_id(), K::cum_qty(), K::cum_quote(), K::executed_qty(), K::order_id(),
        K::avg_price(), K::orig_qty(), K::price(), K::reduce_only(), K::side(), K::position_side(), K::status(),
        K::stop_price(), K::close_position(), K::symbol(), K::time_in_force(), K::order_type(), K::orig_type(),
        K::update_time(), K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::GetOrderResult> {
    using T = ri_vevizidav::binance::linear::models::GetOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    // Calls K::time(), which the other three descriptions cannot do because their records have no
    // such member, and leaves out K::cum_qty() for the same reason.
    static constexpr auto description =
        json::record<T>("GetOrderResult", K::avg_price(), K::client_order_id(), K::cum_quote(), K::executed_qty(),
                        K::order_id(), K::orig_qty(), K::orig_type(), K::price(), K::reduce_only(), K::side(),
                        K::position_side(), K::status(), K::stop_price(), K::close_position(), K::symbol(), K::time(),
                        K::time_in_force(), K::order_type(), K::update_time(), K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::CancelOrderResult> {
    using T = ri_vevizidav::binance::linear::models::CancelOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    // Leaves out K::avg_price(), since this record has no such member.
    static constexpr auto description =
        json::record<T>("CancelOrderResult", K::client_order_id(), K::cum_qty(), K::cum_quote(), K::executed_qty(),
                        K::order_id(), K::orig_qty(), K::orig_type(), K::price(), K::reduce_only(), K::side(),
                        K::position_side(), K::status(), K::stop_price(), K::close_position(), K::symbol(),
                        K::time_in_force(), K::order_type(), K::update_time(), K::working_type(), K::price_protect());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::ReplaceOrderResult> {
    using T = ri_vevizidav::binance::linear::models::ReplaceOrderResult;
    using K = ri_vevizidav::binance::linear::models::detail::OrderKeys<T>;
    // The three fields found only in this record are described in place and not through OrderKeys.
    // They carry no defaulted mark, in contrast to cum_quote.
    static constexpr auto description = json::record<T>(
        "ReplaceOrderResult", K::order_id(), K::symbol(), K::status(), K::client_order_id(), K::price(), K::avg_price(),
        K::orig_qty(), K::executed_qty(), K::cum_qty(), K::cum_quote(), K::time_in_force(), K::order_type(),
        K::reduce_only(), K::close_position(), K::side(), K::position_side(), K::stop_price(), K::working_type(),
        K::price_protect(), K::orig_type(), json::field(&T::price_match, "price_match").alias("priceMatch"),
        json::field(&T::self_trade_prevention_mode, "self_trade_prevention_mode").alias("selfTradePreventionMode"),
        K::update_time(), json::field(&T::good_till_date, "good_till_date").alias("goodTillDate"));
};

// Used at global scope, since it takes the namespace and the record's name as separate arguments.
// GetOrderResult has its mapping written out instead, naming its own members for the fill.
KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::linear::models, CreateOrderResult, BinanceLinear)
template <>
struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::linear::models::GetOrderResult>
    : FuturesOrderFields<ri_vevizidav::binance::linear::models::GetOrderResult,
                         zq_core::domain::exchanges::BinanceLinear> {
    using R = ri_vevizidav::binance::linear::models::GetOrderResult;
    // The three fill figures belong together: an executed_qty of 0.5 at an avg_price of 30000 goes
    // with a cum_quote of 15000. All three members are text. The pointers override nothing at run
    // time; they hide any members of the same name in the base.
    static constexpr auto filled_quantity = &R::executed_qty;
    static constexpr auto filled_value = &R::cum_quote;
    static constexpr auto fill_price = &R::avg_price;
};
// Each mapping has to follow the definition of its record, because it refers to the record's
// members.
KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::linear::models, CancelOrderResult, BinanceLinear)
KN_BINANCE_FUTURES_ORDER_FIELDS(ri_vevizidav::binance::linear::models, ReplaceOrderResult, BinanceLinear)

// The readers of these records, compiled once in binance/models/readers.cpp (platform/json/extern_reader.h).
#define KN_BINANCE_LINEAR_ORDER_READERS(declare)                        \
    declare(ri_vevizidav::binance::linear::models::CreateOrderResult);  \
    declare(ri_vevizidav::binance::linear::models::ReplaceOrderResult); \
    declare(ri_vevizidav::binance::linear::models::CancelOrderResult);  \
    declare(ri_vevizidav::binance::linear::models::GetOrderResult)
KN_BINANCE_LINEAR_ORDER_READERS(KN_JSON_EXTERN_READER);
