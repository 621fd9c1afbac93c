/*
 * Maps the exchange's order type and time-in-force texts to the core's values, and later fills in
 * the triggers of stops. The readers try their own texts first and hand the rest to the core's
 * reader, the spot one by way of OrderTypeText. A stop leaves them half done, with a NaN price and
 * a provisional direction, so complete_order_type must run on the whole record before its trigger
 * is used.
 */
#include "ri_vevizidav/binance/models/order_text.h"

#include <cmath>
#include <limits>

#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

namespace json = platform::json;
using zq_core::domain::Direction;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::TimeInForce;

namespace {

// A stop read from text carries a NaN price until completed; its direction marks a take-profit (Down) or a
// stop (Up).
constexpr double open_trigger = std::numeric_limits<double>::quiet_NaN();

// Matches whole texts, case included; nullopt means "not a stop text" and sends the caller on to
// the core's reader rather than failing.
std::optional<OrderType> stop_from_text(std::string_view text) {
    if (text == "STOP") return OrderType(OrderTypeKind::StopLimit, Direction::Up, open_trigger);
    if (text == "TAKE_PROFIT") return OrderType(OrderTypeKind::StopLimit, Direction::Down, open_trigger);
    if (text == "STOP_MARKET" || text == "TRAILING_STOP_MARKET") {
        return OrderType(OrderTypeKind::StopMarket, Direction::Up, open_trigger);
    }
    if (text == "TAKE_PROFIT_MARKET") return OrderType(OrderTypeKind::StopMarket, Direction::Down, open_trigger);
    // The core's names, which the venues of the request form that take the core's texts (MEXC's and Bitmart's
    // futures) send and echo; they do not say which way the order triggers, so the order reads as a stop.
    if (text == "StopMarket") return OrderType(OrderTypeKind::StopMarket, Direction::Up, open_trigger);
    if (text == "StopLimit") return OrderType(OrderTypeKind::StopLimit, Direction::Up, open_trigger);
    return std::nullopt;
}

// TAKE_PROFIT is a market order here but a limit order in stop_from_text, so the spot reader has
// to ask this table first.
std::optional<OrderType> spot_stop_from_text(std::string_view text) {
    if (text == "STOP_LOSS") return OrderType(OrderTypeKind::StopMarket, Direction::Up, open_trigger);
    if (text == "TAKE_PROFIT") return OrderType(OrderTypeKind::StopMarket, Direction::Down, open_trigger);
    if (text == "STOP_LOSS_LIMIT") return OrderType(OrderTypeKind::StopLimit, Direction::Up, open_trigger);
    if (text == "TAKE_PROFIT_LIMIT") return OrderType(OrderTypeKind::StopLimit, Direction::Down, open_trigger);
    return std::nullopt;
}

}  // namespace

json::Result SpotOrderTypeText::read(json::ValueRef value, OrderType& out) {
    if (value.is_string()) {
        if (auto stop = spot_stop_from_text(value.as_string())) {
            out = *stop;
            return {};
        }
    }
    // Objects and texts the spot table lacks go on from here, so the futures stop names are
    // accepted on spot records too.
    return OrderTypeText::read(value, out);
}

void SpotOrderTypeText::write(json::Output& out, const OrderType& value) { json::write_value(out, value); }

json::Result OrderTypeText::read(json::ValueRef value, OrderType& out) {
    if (value.is_string()) {
        if (auto stop = stop_from_text(value.as_string())) {
            out = *stop;
            return {};
        }
    }
    return json::read_into(value, out);
}

void OrderTypeText::write(json::Output& out, const OrderType& value) { json::write_value(out, value); }

json::Result TimeInForceText::read(json::ValueRef value, TimeInForce& out) {
    if (value.is_string()) {
        if (value.as_string() == "GTE_GTC") {
            out = TimeInForce::GTC;
            return {};
        }
        if (value.as_string() == "GTD") {
            out = TimeInForce::UNKNOWN;
            return {};
        }
    }
    return json::read_into(value, out);
}

void TimeInForceText::write(json::Output& out, const TimeInForce& value) { json::write_value(out, value); }

json::Result TimeInForceText::read(json::ValueRef value, std::optional<TimeInForce>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    // The starting value is never seen outside: out is assigned only after a successful read, and
    // a failure leaves it unchanged.
    TimeInForce read_value = TimeInForce::GTC;
    auto read = TimeInForceText::read(value, read_value);
    if (!read) return read;
    out = read_value;
    return {};
}

void TimeInForceText::write(json::Output& out, const std::optional<TimeInForce>& value) {
    if (!value) {
        out.null();
        return;
    }
    // Passing the plain value picks the non-optional overload, so this does not call itself.
    write(out, *value);
}

void complete_order_type(OrderType& type, OrderSide side, std::string_view stop_price) {
    // NaN marks a trigger still open. One already filled must be left alone, because its direction
    // no longer tells the kind: a completed sell take-profit is Up, and a second pass would take
    // it for a stop and turn it Down.
    if (!type.is_stop() || !std::isnan(type.trigger_price)) return;
    const bool take_profit = type.trigger_direction == Direction::Down;
    // A sell take-profit at "110" arrives marked Down and becomes Up at 110; a sell stop at "90"
    // arrives marked Up and becomes Down at 90. The mark is read before the next line overwrites
    // it.
    const bool up = take_profit ? side == OrderSide::Sell : side == OrderSide::Buy;
    type.trigger_direction = up ? Direction::Up : Direction::Down;
    const auto price = zq_core::utils::parse_float_text(stop_price);
    type.trigger_price = price ? *price : 0.0;
}

}  // namespace ri_vevizidav::binance::models
