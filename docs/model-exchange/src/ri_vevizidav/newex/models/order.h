/*
 * Pairs each plain struct or enumeration with a Describe specialization that ties its members to
 * JSON keys and its values to their wire text. The client writes the two bodies and reads
 * PlacedOrder back from both placing and cancelling, while Order goes on to the conversions into
 * the unified order and the unified update. A member added to a struct takes no part in the JSON
 * until its description has a row for it. The specializations follow the structs because they name
 * their members and so need the complete types.
 */
#pragma once

// Newex's order traffic, the exchange's own records (the model's API: rewrite): the placement and cancellation bodies
// (written in declared order, an absent optional key left out), the placement's answer, and the order record, one shape
// in the open orders ("/v1/orders/open") and in the order stream's pushes. Required: what the unified order and update
// are made of; the fill's value and average price are absent until something fills.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/enumeration.h"
#include "platform/json/json.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/number_text_field.h"

namespace ri_vevizidav::newex::models {

enum class OrderKind : std::uint8_t { Limit, Market };
// A new state needs a row in the description below and a case in unified_status (conversion.cpp),
// which otherwise reports it as rejected.
enum class OrderState : std::uint8_t { New, PartiallyFilled, Filled, Cancelled, Rejected };

// Quantity and price are text here, though Order holds them as doubles, so the digits sent are
// exactly those the builder of the body chose.
struct PlaceOrderBody {
    std::string symbol;
    std::string side;  // "buy", "sell"
    OrderKind type = OrderKind::Limit;
    std::string qty;
    std::optional<std::string> price;  // limit orders only
    std::string client_order_id;
    bool reduce_only = false;
};

// Names the order by either id; an id left empty is not written at all, rather than sent as null.
struct CancelOrderBody {
    std::string symbol;
    std::optional<std::string> order_id;
    std::optional<std::string> client_order_id;
};

// The id is all that comes back, so the client fills in the rest of a placed order from its
// request.
struct PlacedOrder {
    std::string order_id;
};

// The initial values are not fallbacks for missing keys: only the two optional members may be
// absent from the JSON.
struct Order {
    std::string order_id;
    std::string client_order_id;
    std::string symbol;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    OrderKind type = OrderKind::Limit;
    OrderState status = OrderState::New;
    double qty = 0.0;
    double price = 0.0;
    double filled_qty = 0.0;
    // Optional, so that "nothing filled yet" differs from zero; to_order_update relies on this for
    // avg_price to fall back to the order's price.
    std::optional<double> filled_value;
    std::optional<double> avg_price;
    bool reduce_only = false;
    std::uint64_t created_time = 0;  // milliseconds
    std::uint64_t updated_time = 0;
};

}  // namespace ri_vevizidav::newex::models

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::OrderKind> {
    using E = ri_vevizidav::newex::models::OrderKind;
    static constexpr auto description =
        json::enumeration<E>("OrderKind", json::variant(E::Limit, "Limit").writes("limit"),
                             json::variant(E::Market, "Market").writes("market"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::OrderState> {
    using E = ri_vevizidav::newex::models::OrderState;
    // The first text is the value's name and writes() gives its JSON form, so PartiallyFilled
    // travels as "partially_filled".
    static constexpr auto description =
        json::enumeration<E>("OrderState", json::variant(E::New, "New").writes("new"),
                             json::variant(E::PartiallyFilled, "PartiallyFilled").writes("partially_filled"),
                             json::variant(E::Filled, "Filled").writes("filled"),
                             json::variant(E::Cancelled, "Cancelled").writes("cancelled"),
                             json::variant(E::Rejected, "Rejected").writes("rejected"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::PlaceOrderBody> {
    using T = ri_vevizidav::newex::models::PlaceOrderBody;
    // With no price set, the "price" key disappears: a market order is written as symbol, side,
    // type, qty, clientOrderId and reduceOnly, in that order.
    static constexpr auto description = json::record<T>(
        "PlaceOrderBody", KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(side, "side"),
        KN_RECORD_FIELD(type, "type"), KN_RECORD_FIELD(qty, "qty"), KN_RECORD_FIELD(price, "price").skip_if_none(),
        KN_RECORD_FIELD(client_order_id, "clientOrderId"), KN_RECORD_FIELD(reduce_only, "reduceOnly"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::CancelOrderBody> {
    using T = ri_vevizidav::newex::models::CancelOrderBody;
    static constexpr auto description = json::record<T>(
        "CancelOrderBody", KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(order_id, "orderId").skip_if_none(),
        KN_RECORD_FIELD(client_order_id, "clientOrderId").skip_if_none());
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::PlacedOrder> {
    using T = ri_vevizidav::newex::models::PlacedOrder;
    static constexpr auto description = json::record<T>("PlacedOrder", KN_RECORD_FIELD(order_id, "orderId"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::Order> {
    using T = ri_vevizidav::newex::models::Order;
    // Quantities and prices arrive as text and become doubles, "0.5" being read as 0.5, while the
    // two times are plain JSON numbers. The defaulted() on the fill's value and average price lets
    // a record without those keys still be read; a missing key among the others fails the record.
    static constexpr auto description = json::record<T>(
        "Order", KN_RECORD_FIELD(order_id, "orderId"), KN_RECORD_FIELD(client_order_id, "clientOrderId"),
        KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(side, "side"), KN_RECORD_FIELD(type, "type"),
        KN_RECORD_FIELD(status, "status"), KN_NUMBER_TEXT_FIELD(qty, "qty"), KN_NUMBER_TEXT_FIELD(price, "price"),
        KN_NUMBER_TEXT_FIELD(filled_qty, "filledQty"),
        KN_RECORD_FIELD(filled_value, "filledValue").with<zq_core::utils::OptionalNumberText>().defaulted(),
        KN_RECORD_FIELD(avg_price, "avgPrice").with<zq_core::utils::OptionalNumberText>().defaulted(),
        KN_RECORD_FIELD(reduce_only, "reduceOnly"), KN_RECORD_FIELD(created_time, "createdTime"),
        KN_RECORD_FIELD(updated_time, "updatedTime"));
};
