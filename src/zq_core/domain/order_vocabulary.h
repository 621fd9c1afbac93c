#pragma once

// What an order is and what happened to it: side, trigger direction, type, status, time in force and the
// price a stop order watches. Reading accepts the forms of every supported exchange at once; the
// `to_exchange_string` operations write the form of one exchange market.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/enumeration.h"
#include "platform/json/read.h"
#include "platform/json/record.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"

namespace zq_core::domain {

// ---- OrderSide ---------------------------------------------------------------------------------------------

enum class OrderSide : std::uint8_t { Buy = 0, Sell = 1 };

std::string_view name(OrderSide side);  // "Buy", "Sell": debug, JSON and to_string form
inline std::string to_string(OrderSide side) { return std::string(name(side)); }
std::string to_exchange_string(OrderSide side, Exchange exchange);
constexpr bool is_buy(OrderSide side) { return side == OrderSide::Buy; }
constexpr OrderSide opposite(OrderSide side) { return side == OrderSide::Buy ? OrderSide::Sell : OrderSide::Buy; }
std::optional<OrderSide> order_side_from_text(std::string_view text);

// ---- Direction (trigger direction of a stop order) --------------------------------------------------------

enum class Direction : std::uint8_t { Up = 0, Down = 1 };

std::string_view name(Direction direction);  // "Up", "Down"
inline std::string to_string(Direction direction) { return direction == Direction::Up ? "up" : "down"; }
std::optional<Direction> direction_from_text(std::string_view text);

// ---- OrderType -----------------------------------------------------------------------------------------------

enum class OrderTypeKind : std::uint8_t {
    Market = 0,
    Limit = 1,
    StopMarket = 2,
    StopLimit = 3,
    LimitMaker = 4,  // post-only limit order
    BlockTrade = 5,
    BlockTradeLimit = 6,
};

// The order type; the two stop kinds carry their trigger direction and price.
struct OrderType {
    OrderTypeKind kind = OrderTypeKind::Market;
    Direction trigger_direction = Direction::Up;  // stop kinds only
    double trigger_price = 0.0;                   // stop kinds only

    constexpr OrderType() = default;
    constexpr OrderType(OrderTypeKind k) : kind(k) {}  // NOLINT: unit kinds convert implicitly
    constexpr OrderType(OrderTypeKind k, Direction direction, double price)
        : kind(k), trigger_direction(direction), trigger_price(price) {}

    static constexpr OrderType market() { return OrderTypeKind::Market; }
    static constexpr OrderType limit() { return OrderTypeKind::Limit; }
    static constexpr OrderType stop_market(Direction direction, double price) {
        return {OrderTypeKind::StopMarket, direction, price};
    }
    static constexpr OrderType stop_limit(Direction direction, double price) {
        return {OrderTypeKind::StopLimit, direction, price};
    }
    static constexpr OrderType limit_maker() { return OrderTypeKind::LimitMaker; }
    static constexpr OrderType block_trade() { return OrderTypeKind::BlockTrade; }
    static constexpr OrderType block_trade_limit() { return OrderTypeKind::BlockTradeLimit; }

    constexpr bool is_stop() const { return kind == OrderTypeKind::StopMarket || kind == OrderTypeKind::StopLimit; }

    // Equal kinds, and for the stop kinds equal trigger fields.
    friend constexpr bool operator==(const OrderType& a, const OrderType& b) {
        if (a.kind != b.kind) return false;
        return !a.is_stop() || (a.trigger_direction == b.trigger_direction && a.trigger_price == b.trigger_price);
    }
};

std::string_view name(OrderTypeKind kind);  // canonical name, "StopMarket" without payload
inline std::string to_string(const OrderType& type) { return std::string(name(type.kind)); }
std::string to_exchange_string(const OrderType& type, Exchange exchange);
// The unit kind read from text; the stop forms are read only with their payload (see the JSON form).
std::optional<OrderTypeKind> order_type_kind_from_text(std::string_view text);

// ---- OrderStatus ---------------------------------------------------------------------------------------------

enum class OrderStatus : std::uint8_t {
    Created = 0,
    PartiallyFilled,
    PartiallyFilledCancelled,
    Filled,
    Cancelled,
    Untriggered,
    Triggered,
    Deactivated,
    Active,
    Rejected,
    Updated,
    CancelRejected,
    ReplaceRejected,
    UselessStatus,
};

std::string_view name(OrderStatus status);
std::optional<OrderStatus> order_status_from_text(std::string_view text);
// Whether an order of this status can change no more (filled, cancelled, rejected, deactivated).
bool is_finished(OrderStatus status);

// ---- TimeInForce ---------------------------------------------------------------------------------------------

enum class TimeInForce : std::uint8_t { GTC = 0, IOC, FOK, PostOnly, UNKNOWN };

std::string_view name(TimeInForce tif);
inline std::string to_string(TimeInForce tif) { return std::string(name(tif)); }
std::string to_exchange_string(TimeInForce tif, Exchange exchange);
std::optional<TimeInForce> time_in_force_from_text(std::string_view text);

// ---- TriggerByType -------------------------------------------------------------------------------------------

enum class TriggerByType : std::uint8_t { MarkPrice = 0, IndexPrice, LastPrice, UNKNOWN };

std::string_view name(TriggerByType trigger);
std::optional<TriggerByType> trigger_by_type_from_text(std::string_view text);

// ---- Automatic borrowing of spot-margin orders ---------------------------------------------------------------

// "auto_repay" when repaying, "auto_borrow" otherwise.
std::string auto_borrow_repay_text(bool repay);
// The automatic-borrow parameter value an exchange market expects.
std::string auto_borrow_repay_param(bool repay, Exchange exchange);

}  // namespace zq_core::domain

namespace zq_core::domain::detail {
// The payload of the stop order types in their JSON form.
struct StopTrigger {
    Direction trigger_direction = Direction::Up;
    double trigger_price = 0.0;
};

// Debug form of the unit enumerations: the canonical name.
template <class E>
struct NameDebug {
    static void write(std::string& out, E value) { out.append(name(value)); }
};
}  // namespace zq_core::domain::detail

template <>
struct platform::text::Debug<zq_core::domain::OrderSide>
    : zq_core::domain::detail::NameDebug<zq_core::domain::OrderSide> {};
template <>
struct platform::text::Debug<zq_core::domain::Direction>
    : zq_core::domain::detail::NameDebug<zq_core::domain::Direction> {};
template <>
struct platform::text::Debug<zq_core::domain::OrderTypeKind>
    : zq_core::domain::detail::NameDebug<zq_core::domain::OrderTypeKind> {};
template <>
struct platform::text::Debug<zq_core::domain::OrderStatus>
    : zq_core::domain::detail::NameDebug<zq_core::domain::OrderStatus> {};
template <>
struct platform::text::Debug<zq_core::domain::TimeInForce>
    : zq_core::domain::detail::NameDebug<zq_core::domain::TimeInForce> {};
template <>
struct platform::text::Debug<zq_core::domain::TriggerByType>
    : zq_core::domain::detail::NameDebug<zq_core::domain::TriggerByType> {};

// "Market", or for the stop kinds "StopLimit { trigger_direction: Down, trigger_price: 25000.5 }".
template <>
struct platform::text::Debug<zq_core::domain::OrderType> {
    static void write(std::string& out, const zq_core::domain::OrderType& type) {
        if (type.is_stop()) {
            DebugStruct(out, zq_core::domain::name(type.kind))
                .field("trigger_direction", type.trigger_direction)
                .field("trigger_price", type.trigger_price)
                .finish();
        } else {
            out.append(zq_core::domain::name(type.kind));
        }
    }
};

// JSON reading accepts every form the exchanges use (exact match); writing gives the canonical name.

template <>
struct platform::json::Describe<zq_core::domain::OrderSide> {
    using E = zq_core::domain::OrderSide;
    static constexpr auto description =
        json::enumeration<E>("OrderSide", json::variant(E::Buy, "Buy").reads("BUY", "Buy", "buy"),
                             json::variant(E::Sell, "Sell").reads("SELL", "Sell", "sell"));
};

template <>
struct platform::json::Describe<zq_core::domain::Direction> {
    using E = zq_core::domain::Direction;
    static constexpr auto description = json::enumeration<E>("Direction", json::variant(E::Up, "Up").reads("Up"),
                                                             json::variant(E::Down, "Down").reads("Down"));
};

template <>
struct platform::json::Describe<zq_core::domain::OrderTypeKind> {
    using E = zq_core::domain::OrderTypeKind;
    static constexpr auto description = json::enumeration<E>(
        "OrderType", json::variant(E::Market, "Market").reads("MARKET", "Market", "market"),
        json::variant(E::Limit, "Limit").reads("LIMIT", "Limit", "limit"),
        json::variant(E::StopMarket, "StopMarket").reads("STOP_MARKET", "StopMarket", "stop_market"),
        json::variant(E::StopLimit, "StopLimit").reads("STOP_LIMIT", "StopLimit", "stop_limit"),
        json::variant(E::LimitMaker, "LimitMaker").reads("LIMIT_MAKER", "LimitMaker", "post_only"),
        json::variant(E::BlockTrade, "BlockTrade").reads("BlockTrade"),
        json::variant(E::BlockTradeLimit, "BlockTradeLimit").reads("Block trade-Limit", "BlockTradeLimit"));
};

template <>
struct platform::json::Describe<zq_core::domain::OrderStatus> {
    using E = zq_core::domain::OrderStatus;
    static constexpr auto description = json::enumeration<E>(
        "OrderStatus",
        json::variant(E::Created, "Created")
            .reads("ACCEPTED", "CREATED", "Created", "NEW", "New", "OPEN", "OPENED", "PENDING", "PENDING_FILL",
                   "created", "live", "new", "open"),
        json::variant(E::PartiallyFilled, "PartiallyFilled")
            .reads("PARTIALLY_FILLED", "PartiallyFilled", "match", "partially_filled"),
        json::variant(E::PartiallyFilledCancelled, "PartiallyFilledCancelled")
            .reads("PARTIALLY_FILLED_CANCELED", "PARTIALLY_FILLED_CANCELLED", "PartiallyFilledCanceled",
                   "PartiallyFilledCancelled", "partially_filled_canceled", "partially_filled_cancelled"),
        json::variant(E::Filled, "Filled").reads("CLOSED", "FILLED", "Filled", "done", "filled"),
        json::variant(E::Cancelled, "Cancelled")
            .reads("CANCELED", "CANCELLED", "Cancelled", "EXPIRED", "canceled", "cancelled", "expired"),
        json::variant(E::Untriggered, "Untriggered").reads("UNTRIGGERED", "Untriggered", "untriggered"),
        json::variant(E::Triggered, "Triggered").reads("TRIGGERED", "Triggered", "triggered"),
        json::variant(E::Deactivated, "Deactivated").reads("DEACTIVATED", "Deactivated", "deactivated"),
        json::variant(E::Active, "Active").reads("ACTIVE", "Active", "active"),
        json::variant(E::Rejected, "Rejected").reads("PENDING_NEW", "REJECTED", "Rejected"),
        json::variant(E::Updated, "Updated").reads("UPDATED", "Updated", "update", "updated"),
        json::variant(E::CancelRejected, "CancelRejected")
            .reads("CANCEL_REJECTED", "CancelRejected", "cancel_rejected"),
        json::variant(E::ReplaceRejected, "ReplaceRejected")
            .reads("REPLACE_REJECTED", "ReplaceRejected", "replace_rejected"),
        json::variant(E::UselessStatus, "UselessStatus").reads("USELESS_STATUS", "UselessStatus", "useless_status"));
};

template <>
struct platform::json::Describe<zq_core::domain::TimeInForce> {
    using E = zq_core::domain::TimeInForce;
    static constexpr auto description = json::enumeration<E>(
        "TimeInForce", json::variant(E::GTC, "GTC").reads("GOOD_TILL_CANCELED", "GTC", "GoodTillCancel", "gtc"),
        json::variant(E::IOC, "IOC").reads("IMMEDIATE_OR_CANCEL", "IOC", "ImmediateOrCancel", "ioc"),
        json::variant(E::FOK, "FOK").reads("FOK", "FillOrKill", "fok"),
        json::variant(E::PostOnly, "PostOnly").reads("GTX", "PostOnly", "poc", "postonly"),
        // Bybit's "RPI" (a retail-price-improvement order) is a time in force the unified orders have no value of.
        json::variant(E::UNKNOWN, "UNKNOWN").reads("UNKNOWN", "unknown", "RPI"));
};

template <>
struct platform::json::Describe<zq_core::domain::TriggerByType> {
    using E = zq_core::domain::TriggerByType;
    static constexpr auto description =
        json::enumeration<E>("TriggerByType", json::variant(E::MarkPrice, "MarkPrice").reads("MarkPrice"),
                             json::variant(E::IndexPrice, "IndexPrice").reads("IndexPrice"),
                             json::variant(E::LastPrice, "LastPrice").reads("LastPrice"),
                             json::variant(E::UNKNOWN, "UNKNOWN").reads("UNKNOWN"));
};

template <>
struct platform::json::Describe<zq_core::domain::detail::StopTrigger> {
    using T = zq_core::domain::detail::StopTrigger;
    static constexpr auto description =
        json::record<T>("StopTrigger", json::field(&T::trigger_direction, "trigger_direction"),
                        json::field(&T::trigger_price, "trigger_price"));
};

// JSON form of OrderType, keyed by the order type:
// - a unit type is a string holding one of its accepted forms ({"Market": null} is read too);
// - a stop type is an object with one member keyed by one of its accepted forms, whose value is the payload as
//   {"trigger_direction": "Up", "trigger_price": 1.5} (any member order, other keys skipped) or as the array
//   ["Up", 1.5]. A stop form as a bare string is refused ("invalid type: unit variant, expected struct variant").
// Written as "Limit", or {"StopLimit":{"trigger_direction":"Down","trigger_price":25000.5}}.
template <>
struct platform::json::Reader<zq_core::domain::OrderType> {
    static std::string_view expecting() { return "enum OrderType"; }
    static Result read(ValueRef value, zq_core::domain::OrderType& out);
};

template <>
struct platform::json::Writer<zq_core::domain::OrderType> {
    static void write(Output& out, const zq_core::domain::OrderType& value);
};
