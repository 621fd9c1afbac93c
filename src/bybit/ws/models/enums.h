#pragma once

// The order vocabulary of Bybit's private stream, as the stream names it. These are the stream's own types: the
// core's order enumerations of the same names have other value lists. Read only (never written); names compare
// exactly. Bybit spells the spot status "PartiallyFilledCanceled"; it is read as PartiallyFilledCancelled too.

#include "platform/json/enumeration.h"

namespace bybit::ws::models {

enum class OrderSide { Buy, Sell };

// UNKNOWN is a value Bybit sends, not a fallback for names outside this list.
enum class OrderType { Market, Limit, UNKNOWN };

enum class OrderStatus {
    Created,
    New,
    Rejected,
    PartiallyFilled,
    PartiallyFilledCancelled,
    Filled,
    Cancelled,
    Untriggered,
    Triggered,
    Deactivated,
    Active,
};

enum class TimeInForce { GTC, IOC, FOK, PostOnly };

}  // namespace bybit::ws::models

template <>
struct platform::json::Describe<bybit::ws::models::OrderSide> {
    using E = bybit::ws::models::OrderSide;
    static constexpr auto description = enumeration<E>("OrderSide", variant(E::Buy, "Buy"), variant(E::Sell, "Sell"));
};

template <>
struct platform::json::Describe<bybit::ws::models::OrderType> {
    using E = bybit::ws::models::OrderType;
    static constexpr auto description = enumeration<E>("OrderType", variant(E::Market, "Market"),
                                                       variant(E::Limit, "Limit"), variant(E::UNKNOWN, "UNKNOWN"));
};

template <>
struct platform::json::Describe<bybit::ws::models::OrderStatus> {
    using E = bybit::ws::models::OrderStatus;
    static constexpr auto description = enumeration<E>(
        "OrderStatus", variant(E::Created, "Created"), variant(E::New, "New"), variant(E::Rejected, "Rejected"),
        variant(E::PartiallyFilled, "PartiallyFilled"),
        variant(E::PartiallyFilledCancelled, "PartiallyFilledCancelled")
            .reads("PartiallyFilledCancelled", "PartiallyFilledCanceled"),
        variant(E::Filled, "Filled"), variant(E::Cancelled, "Cancelled"), variant(E::Untriggered, "Untriggered"),
        variant(E::Triggered, "Triggered"), variant(E::Deactivated, "Deactivated"), variant(E::Active, "Active"));
};

template <>
struct platform::json::Describe<bybit::ws::models::TimeInForce> {
    using E = bybit::ws::models::TimeInForce;
    static constexpr auto description = enumeration<E>("TimeInForce", variant(E::GTC, "GTC"), variant(E::IOC, "IOC"),
                                                       variant(E::FOK, "FOK"), variant(E::PostOnly, "PostOnly"));
};
