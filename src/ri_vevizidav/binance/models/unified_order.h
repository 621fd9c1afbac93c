#pragma once

// The one conversion of every Binance order record into the core's UnifiedOrder. Records differ only in which
// field feeds which unified field; each record type states that in an `OrderFields` specialisation beside it:
//
//     template <>
//     struct OrderFields<linear::models::CreateOrderResult> {
//         static constexpr auto exchange = exchanges::BinanceLinear;
//         static constexpr auto client_order_id = &CreateOrderResult::client_order_id;
//         static constexpr auto quantity = &CreateOrderResult::orig_qty;
//         static constexpr auto reduce_only = &CreateOrderResult::reduce_only;  // nullptr: the record has none
//     };
//
// The unified order takes the order id in decimal (or as the text a record holds it in), the client id, symbol, time in
// force, side, type, price (present even when 0) and ordered quantity of the record, the reduce-only flag where the
// record has one, and the record itself as `orig`. A record that tells what the order has filled names it too, each
// where it has it:
//
//         static constexpr auto filled_quantity = &GetOrderResult::executed_qty;  // in the unit of `quantity`
//         static constexpr auto filled_value = &GetOrderResult::cum_quote;        // in the quote currency
//         static constexpr auto fill_price = &GetOrderResult::avg_price;          // the average price of the fills
//
// as a number or as decimal text; an empty text (a figure the answer left out) or one that is no number leaves
// the unified field none. Nothing is checked or looked up; the conversion cannot fail.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/unified_order_fwd.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

template <class Record>
struct OrderFields;

namespace detail {

// A figure of an order record, held as a number or as decimal text ("" when the answer left it out).
inline std::optional<double> order_figure(double value) { return value; }
inline std::optional<double> order_figure(const std::string& text) { return zq_core::utils::optional_float_text(text); }

}  // namespace detail

template <class Record>
zq_core::domain::UnifiedOrder<Record> to_unified_order(Record record) {
    using Fields = OrderFields<Record>;
    zq_core::domain::UnifiedOrder<Record> order;
    if constexpr (std::is_same_v<decltype(record.order_id), std::string>) {
        order.exchange_order_id = zq_core::domain::ExchangeOrderId(record.order_id);
    } else {
        order.exchange_order_id = zq_core::domain::ExchangeOrderId(std::to_string(record.order_id));
    }
    order.client_order_id = zq_core::domain::ClientOrderId(record.*Fields::client_order_id);
    order.symbol = record.symbol;
    order.time_in_force = record.time_in_force;
    order.side = record.side;
    order.order_type = record.order_type;
    order.exchange = Fields::exchange;
    order.price = record.price;
    order.quantity = record.*Fields::quantity;
    if constexpr (requires { Fields::filled_quantity; }) {
        order.filled_quantity = detail::order_figure(record.*Fields::filled_quantity);
    }
    if constexpr (requires { Fields::filled_value; }) {
        order.filled_value = detail::order_figure(record.*Fields::filled_value);
    }
    if constexpr (requires { Fields::fill_price; })
        order.average_price = detail::order_figure(record.*Fields::fill_price);
    if constexpr (!std::is_same_v<std::remove_cv_t<decltype(Fields::reduce_only)>, std::nullptr_t>) {
        order.is_reduce_only = record.*Fields::reduce_only;
    }
    order.orig = std::move(record);
    return order;
}

// The unified order of a record that one family of records serves on several markets (the USD-M records MEXC's
// and Bitmart's futures answer with), of the market `market` that answered. The records' filled value is in the
// quote currency: on an inverse market, whose value is in the base coin, the average price stands for it.
template <class Record>
zq_core::domain::UnifiedOrder<Record> to_unified_order(Record record, zq_core::domain::Exchange market) {
    auto order = to_unified_order(std::move(record));
    order.exchange = market;
    if (zq_core::domain::is_inverse(market)) order.filled_value.reset();
    return order;
}

template <class Record>
std::vector<zq_core::domain::UnifiedOrder<Record>> to_unified_orders(std::vector<Record> records) {
    std::vector<zq_core::domain::UnifiedOrder<Record>> out;
    out.reserve(records.size());
    for (auto& record : records) out.push_back(to_unified_order(std::move(record)));
    return out;
}

}  // namespace ri_vevizidav::binance::models
