#pragma once

// The order records of the spot market ("/api/v3/order", "/api/v3/openOrders") and of the margin market
// ("/sapi/v1/margin/order", "/sapi/v1/margin/openOrders"): the answers to placing and cancelling an order, and
// each open order. Read from the exchange's keys and from their own snake-case names; the placement and cancel
// records are written under those names (the raw record of a unified answer). Price and quantity read from a
// number or decimal text and are written as text. The stop types read as the core's stop kinds
// (models/order_text.h: STOP_LOSS, TAKE_PROFIT, ..._LIMIT), so read records through `read_order`/`read_orders`,
// which fill their triggers from "stopPrice" (absent from most answers: read as empty text, trigger 0).
// The margin records carry "isIsolated" and lack the spot list id and working time; the margin cancel answer
// sends its order id as text. The spot records take the venue's answer form as a parameter (`BinanceSpotForm`):
// MEXC's spot market answers with the same records, its own order ids and fewer fields. Whatever the form, a
// record requires what its operation reports: the order id, symbol, price, quantity, type and side, and, where
// the answer states them (cancel, open orders), the client id and time in force.

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::spot::models {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

// How a venue answers with the spot records: the market its orders convert to, how its order id is held (a
// number, or text for a venue whose ids are not numbers), and whether its answers may leave out the fields that
// do not report the operation's outcome (each then reads as absent: empty text, zero, the type's default).
struct BinanceSpotForm {
    static constexpr zq_core::domain::Exchange exchange = zq_core::domain::exchanges::BinanceSpot;
    using OrderId = std::uint64_t;
    static constexpr bool sparse = false;
};

template <class Form>
struct CreateOrderResultOf {
    std::string symbol;
    typename Form::OrderId order_id{};
    std::int32_t order_list_id = 0;
    std::string client_order_id;
    std::uint64_t transact_time = 0;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    std::uint64_t working_time = 0;
    std::string self_trade_prevention_mode;
    std::string stop_price;
    friend bool operator==(const CreateOrderResultOf&, const CreateOrderResultOf&) = default;
};

template <class Form>
struct GetOrderResultOf {
    std::string symbol;
    typename Form::OrderId order_id{};
    std::int32_t order_list_id = 0;
    std::string client_order_id;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    std::uint64_t working_time = 0;
    std::string self_trade_prevention_mode;
    std::string stop_price;
    std::string iceberg_quantity;
    std::uint64_t time = 0;
    std::uint64_t update_time = 0;
    bool is_working = false;
    std::string orig_quote_order_quantity;
    friend bool operator==(const GetOrderResultOf&, const GetOrderResultOf&) = default;
};

template <class Form>
struct CancelOrderResultOf {
    std::string symbol;
    std::string orig_client_order_id;
    typename Form::OrderId order_id{};
    std::int32_t order_list_id = 0;
    std::string client_order_id;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    std::string self_trade_prevention_mode;
    std::string stop_price;
    friend bool operator==(const CancelOrderResultOf&, const CancelOrderResultOf&) = default;
};

using CreateOrderResult = CreateOrderResultOf<BinanceSpotForm>;
using GetOrderResult = GetOrderResultOf<BinanceSpotForm>;
using CancelOrderResult = CancelOrderResultOf<BinanceSpotForm>;

}  // namespace ri_vevizidav::binance::spot::models

namespace ri_vevizidav::binance::spot::models::margin {

struct CreateOrderResult {
    std::string symbol;
    std::uint64_t order_id = 0;
    std::string client_order_id;
    std::uint64_t transact_time = 0;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    bool is_isolated = false;
    std::string self_trade_prevention_mode;
    std::string stop_price;
    friend bool operator==(const CreateOrderResult&, const CreateOrderResult&) = default;
};

struct GetOrderResult {
    std::string symbol;
    std::uint64_t order_id = 0;
    std::string client_order_id;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    bool is_isolated = false;
    std::string self_trade_prevention_mode;
    std::string stop_price;
    std::string iceberg_quantity;
    std::uint64_t time = 0;
    std::uint64_t update_time = 0;
    bool is_working = false;
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

struct CancelOrderResult {
    std::string symbol;
    std::string orig_client_order_id;
    std::uint64_t order_id = 0;
    bool is_isolated = false;
    std::string client_order_id;
    double price = 0.0;
    double orig_quantity = 0.0;
    std::string executed_quantity;
    std::string cummulative_quote_quantity;
    std::string status;
    TimeInForce time_in_force = TimeInForce::GTC;
    OrderType order_type;
    OrderSide side = OrderSide::Buy;
    std::string stop_price;
    friend bool operator==(const CancelOrderResult&, const CancelOrderResult&) = default;
};

}  // namespace ri_vevizidav::binance::spot::models::margin

namespace ri_vevizidav::binance::spot::models::detail {
namespace json = platform::json;
using Qty = zq_core::utils::NumberText;
using TextId = zq_core::utils::UnsignedText;
using FigureText = zq_core::utils::FigureText;  // a figure the record keeps as the venue's text
// The fields of the spot and margin order records, by name; each record lists those it has, in its own order.
template <class T>
constexpr auto symbol = json::field(&T::symbol, "symbol");
template <class T>
constexpr auto order_id = json::field(&T::order_id, "order_id").alias("orderId");
template <class T>
constexpr auto order_list_id = json::field(&T::order_list_id, "order_list_id").alias("orderListId");
template <class T>
constexpr auto client_order_id = json::field(&T::client_order_id, "client_order_id").alias("clientOrderId");
template <class T>
constexpr auto orig_client_order_id =
    json::field(&T::orig_client_order_id, "orig_client_order_id").alias("origClientOrderId");
template <class T>
constexpr auto transact_time = json::field(&T::transact_time, "transact_time").alias("transactTime");
template <class T>
constexpr auto price = json::field(&T::price, "price").template with<Qty>();
template <class T>
constexpr auto orig_quantity = json::field(&T::orig_quantity, "orig_quantity").alias("origQty").template with<Qty>();
template <class T>
constexpr auto executed_quantity =
    json::field(&T::executed_quantity, "executed_quantity").alias("executedQty").template with<FigureText>();
template <class T>
constexpr auto cummulative_quote_quantity = json::field(&T::cummulative_quote_quantity, "cummulative_quote_quantity")
                                                .alias("cummulativeQuoteQty")
                                                .template with<FigureText>();
template <class T>
constexpr auto status = json::field(&T::status, "status");
template <class T>
constexpr auto time_in_force = json::field(&T::time_in_force, "time_in_force")
                                   .alias("timeInForce")
                                   .template with<binance::models::TimeInForceText>();
template <class T>
constexpr auto order_type =
    json::field(&T::order_type, "order_type").alias("type").template with<binance::models::SpotOrderTypeText>();
template <class T>
constexpr auto side = json::field(&T::side, "side");
template <class T>
constexpr auto working_time = json::field(&T::working_time, "working_time").alias("workingTime");
template <class T>
constexpr auto self_trade_prevention_mode =
    json::field(&T::self_trade_prevention_mode, "self_trade_prevention_mode").alias("selfTradePreventionMode");
template <class T>
constexpr auto stop_price = json::field(&T::stop_price, "stop_price").alias("stopPrice").template with<FigureText>();
template <class T>
constexpr auto iceberg_quantity =
    json::field(&T::iceberg_quantity, "iceberg_quantity").alias("icebergQty").template with<FigureText>();
template <class T>
constexpr auto time = json::field(&T::time, "time");
template <class T>
constexpr auto update_time = json::field(&T::update_time, "update_time").alias("updateTime");
template <class T>
constexpr auto is_working = json::field(&T::is_working, "is_working").alias("isWorking");
template <class T>
constexpr auto is_isolated = json::field(&T::is_isolated, "is_isolated").alias("isIsolated");

// A field of a record of the venue's form that does not report the operation's outcome: defaulted where the
// venue's answers may leave it out.
template <class Form, class Field>
constexpr auto in_form(Field field) {
    if constexpr (Form::sparse) {
        return field.defaulted();
    } else {
        return field;
    }
}

// An order id held as text, sent as text (not empty: zq_core/utils/id_text.h) or as a whole number (its
// decimal digits).
struct OrderIdText {
    static json::Result read(json::ValueRef value, std::string& out) {
        if (value.is_string()) return zq_core::utils::IdText::read(value, out);
        if (value.kind() == json::Kind::int64) {
            out = std::to_string(value.as_int64());
        } else if (value.kind() == json::Kind::uint64) {
            out = std::to_string(value.as_uint64());
        } else {
            return std::unexpected(json::Error::invalid_type(json::Unexpected::of(value), "a string or an integer"));
        }
        return {};
    }
    static void write(json::Output& out, const std::string& value) { json::Writer<std::string>::write(out, value); }
};

// The order id of a record of the venue's form: a number, or text sent as text or as a number.
template <class T, class Form>
constexpr auto form_order_id() {
    if constexpr (std::is_same_v<typename Form::OrderId, std::string>) {
        return json::field(&T::order_id, "order_id").alias("orderId").template with<OrderIdText>();
    } else {
        return order_id<T>;
    }
}
}  // namespace ri_vevizidav::binance::spot::models::detail

#define KN_BINANCE_SPOT_ORDER_RECORD(Record, Name, ...)                         \
    template <>                                                                 \
    struct platform::json::Describe<Record> {                                   \
        using T = Record;                                                       \
        static constexpr auto description = json::record<T>(Name, __VA_ARGS__); \
    };
// The spot records, for every market that answers in their form.
#define KN_BINANCE_SPOT_ORDER_RECORD_OF(Template, Name, ...)                    \
    template <class Form>                                                       \
    struct platform::json::Describe<Template<Form>> {                           \
        using T = Template<Form>;                                               \
        static constexpr auto description = json::record<T>(Name, __VA_ARGS__); \
    };

#define KN_F(name) ri_vevizidav::binance::spot::models::detail::name<T>
#define KN_G(name) ri_vevizidav::binance::spot::models::detail::in_form<Form>(KN_F(name))
#define KN_G_ORDER_ID ri_vevizidav::binance::spot::models::detail::form_order_id<T, Form>()
KN_BINANCE_SPOT_ORDER_RECORD_OF(ri_vevizidav::binance::spot::models::CreateOrderResultOf, "CreateOrderResult",
                                KN_F(symbol), KN_G_ORDER_ID, KN_G(order_list_id), KN_G(client_order_id),
                                KN_G(transact_time), KN_F(price), KN_F(orig_quantity), KN_G(executed_quantity),
                                KN_G(cummulative_quote_quantity), KN_G(status), KN_G(time_in_force), KN_F(order_type),
                                KN_F(side), KN_G(working_time), KN_G(self_trade_prevention_mode),
                                KN_F(stop_price).defaulted())
KN_BINANCE_SPOT_ORDER_RECORD_OF(ri_vevizidav::binance::spot::models::GetOrderResultOf, "GetOrderResult", KN_F(symbol),
                                KN_G_ORDER_ID, KN_G(order_list_id), KN_F(client_order_id), KN_F(price),
                                KN_F(orig_quantity), KN_G(executed_quantity), KN_G(cummulative_quote_quantity),
                                KN_G(status), KN_F(time_in_force), KN_F(order_type), KN_F(side), KN_G(working_time),
                                KN_G(self_trade_prevention_mode), KN_G(stop_price), KN_G(iceberg_quantity), KN_G(time),
                                KN_G(update_time), KN_G(is_working),
                                ri_vevizidav::binance::spot::models::detail::in_form<Form>(
                                    json::field(&T::orig_quote_order_quantity, "orig_quote_order_quantity")
                                        .alias("origQuoteOrderQty")
                                        .template with<ri_vevizidav::binance::spot::models::detail::FigureText>()))
KN_BINANCE_SPOT_ORDER_RECORD_OF(ri_vevizidav::binance::spot::models::CancelOrderResultOf, "CancelOrderResult",
                                KN_F(symbol), KN_F(orig_client_order_id), KN_G_ORDER_ID, KN_G(order_list_id),
                                KN_G(client_order_id), KN_F(price), KN_F(orig_quantity), KN_G(executed_quantity),
                                KN_G(cummulative_quote_quantity), KN_G(status), KN_F(time_in_force), KN_F(order_type),
                                KN_F(side), KN_G(self_trade_prevention_mode), KN_F(stop_price).defaulted())
KN_BINANCE_SPOT_ORDER_RECORD(ri_vevizidav::binance::spot::models::margin::CreateOrderResult, "CreateOrderResult",
                             KN_F(symbol), KN_F(order_id), KN_F(client_order_id), KN_F(transact_time), KN_F(price),
                             KN_F(orig_quantity), KN_F(executed_quantity), KN_F(cummulative_quote_quantity),
                             KN_F(status), KN_F(time_in_force), KN_F(order_type), KN_F(side), KN_F(is_isolated),
                             KN_F(self_trade_prevention_mode), KN_F(stop_price).defaulted())
KN_BINANCE_SPOT_ORDER_RECORD(ri_vevizidav::binance::spot::models::margin::GetOrderResult, "GetOrderResult",
                             KN_F(symbol), KN_F(order_id), KN_F(client_order_id), KN_F(price), KN_F(orig_quantity),
                             KN_F(executed_quantity), KN_F(cummulative_quote_quantity), KN_F(status),
                             KN_F(time_in_force), KN_F(order_type), KN_F(side), KN_F(is_isolated),
                             KN_F(self_trade_prevention_mode), KN_F(stop_price), KN_F(iceberg_quantity), KN_F(time),
                             KN_F(update_time), KN_F(is_working))
KN_BINANCE_SPOT_ORDER_RECORD(
    ri_vevizidav::binance::spot::models::margin::CancelOrderResult, "CancelOrderResult", KN_F(symbol),
    KN_F(orig_client_order_id),
    json::field(&T::order_id, "order_id").alias("orderId").with<ri_vevizidav::binance::spot::models::detail::TextId>(),
    KN_F(is_isolated), KN_F(client_order_id), KN_F(price), KN_F(orig_quantity), KN_F(executed_quantity),
    KN_F(cummulative_quote_quantity), KN_F(status), KN_F(time_in_force), KN_F(order_type), KN_F(side),
    KN_F(stop_price).defaulted())
#undef KN_G_ORDER_ID
#undef KN_G
#undef KN_F
#undef KN_BINANCE_SPOT_ORDER_RECORD_OF
#undef KN_BINANCE_SPOT_ORDER_RECORD

#define KN_BINANCE_SPOT_ORDER_FIELDS(Record, Market, ClientId)               \
    template <>                                                              \
    struct ri_vevizidav::binance::models::OrderFields<Record> {              \
        static constexpr auto exchange = zq_core::domain::exchanges::Market; \
        static constexpr auto client_order_id = &Record::ClientId;           \
        static constexpr auto quantity = &Record::orig_quantity;             \
        static constexpr auto reduce_only = nullptr;                         \
    };
#define KN_BINANCE_SPOT_ORDER_FIELDS_OF(Template, ClientId)                \
    template <class Form>                                                  \
    struct ri_vevizidav::binance::models::OrderFields<Template<Form>> {    \
        static constexpr auto exchange = Form::exchange;                   \
        static constexpr auto client_order_id = &Template<Form>::ClientId; \
        static constexpr auto quantity = &Template<Form>::orig_quantity;   \
        static constexpr auto reduce_only = nullptr;                       \
    };

KN_BINANCE_SPOT_ORDER_FIELDS_OF(ri_vevizidav::binance::spot::models::CreateOrderResultOf, client_order_id)
// The open orders also tell what each has filled: the base quantity and its value in the quote currency.
template <class Form>
struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::spot::models::GetOrderResultOf<Form>> {
    using R = ri_vevizidav::binance::spot::models::GetOrderResultOf<Form>;
    static constexpr auto exchange = Form::exchange;
    static constexpr auto client_order_id = &R::client_order_id;
    static constexpr auto quantity = &R::orig_quantity;
    static constexpr auto reduce_only = nullptr;
    static constexpr auto filled_quantity = &R::executed_quantity;
    static constexpr auto filled_value = &R::cummulative_quote_quantity;
};
KN_BINANCE_SPOT_ORDER_FIELDS_OF(ri_vevizidav::binance::spot::models::CancelOrderResultOf, orig_client_order_id)
KN_BINANCE_SPOT_ORDER_FIELDS(ri_vevizidav::binance::spot::models::margin::CreateOrderResult, BinanceSpotMargin,
                             client_order_id)
template <>
struct ri_vevizidav::binance::models::OrderFields<ri_vevizidav::binance::spot::models::margin::GetOrderResult> {
    using R = ri_vevizidav::binance::spot::models::margin::GetOrderResult;
    static constexpr auto exchange = zq_core::domain::exchanges::BinanceSpotMargin;
    static constexpr auto client_order_id = &R::client_order_id;
    static constexpr auto quantity = &R::orig_quantity;
    static constexpr auto reduce_only = nullptr;
    static constexpr auto filled_quantity = &R::executed_quantity;
    static constexpr auto filled_value = &R::cummulative_quote_quantity;
};
KN_BINANCE_SPOT_ORDER_FIELDS(ri_vevizidav::binance::spot::models::margin::CancelOrderResult, BinanceSpotMargin,
                             orig_client_order_id)
#undef KN_BINANCE_SPOT_ORDER_FIELDS_OF
#undef KN_BINANCE_SPOT_ORDER_FIELDS
