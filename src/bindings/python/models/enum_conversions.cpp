/*
 * Translates enumeration constants in both directions between the Python model and the core.
 * Towards Python, most overloads take the core's name for a value and search the Python
 * description for it, returning an error text when nothing matches. Towards the core the result is
 * a plain value, so each Python constant needs a core counterpart.
 */
#include "bindings/python/models/enum_conversions.h"

#include <optional>
#include <string_view>

namespace bindings::python::models {

namespace {

// The Python constant whose listed name equals `name`.
template <class E>
std::optional<E> by_name(std::string_view name) {
    // Matches the listed name exactly, not the JSON text: "BinanceSpot" is found, "binance_spot"
    // is not.
    for (const auto& v : platform::json::Describe<E>::description.variants) {
        if (v.name == name) return v.value;
    }
    return std::nullopt;
}

template <class E>
std::expected<E, ConversionError> named(std::string_view kind, std::string_view name) {
    if (auto value = by_name<E>(name)) return *value;
    return std::unexpected(std::string(kind) + " " + std::string(name) + " has no Python form");
}

}  // namespace

std::expected<Exchange, ConversionError> from_core(core::Exchange value) {
    return named<Exchange>("Exchange", core::exchange_name(value));
}

std::expected<OrderType, ConversionError> from_core(const core::OrderType& value) {
    // Mapped by kind instead of by name, because the Python list holds only Market and Limit and
    // has no entry for the stop kinds.
    switch (value.kind) {
        case core::OrderTypeKind::Market:
        case core::OrderTypeKind::StopMarket: return OrderType::Market;
        case core::OrderTypeKind::Limit:
        case core::OrderTypeKind::StopLimit: return OrderType::Limit;
        default: break;
    }
    return std::unexpected("OrderType " + std::string(core::name(value.kind)) + " has no Python form");
}

std::expected<OrderSide, ConversionError> from_core(core::OrderSide value) {
    return named<OrderSide>("OrderSide", core::name(value));
}
std::expected<OrderStatus, ConversionError> from_core(core::OrderStatus value) {
    return named<OrderStatus>("OrderStatus", core::name(value));
}
std::expected<TimeInForce, ConversionError> from_core(core::TimeInForce value) {
    return named<TimeInForce>("TimeInForce", core::name(value));
}
std::expected<PositionSide, ConversionError> from_core(core::PositionSide value) {
    return named<PositionSide>("PositionSide", core::name(value));
}
std::expected<PositionMargin, ConversionError> from_core(core::PositionMargin value) {
    return named<PositionMargin>("PositionMargin", core::name(value));
}
std::expected<Direction, ConversionError> from_core(core::Direction value) {
    return named<Direction>("Direction", core::name(value));
}

// The lookup result is dereferenced unchecked, so the core must recognise the plain name of every
// Python Exchange constant; the Environment overload has the same precondition.
core::Exchange to_core(Exchange value) { return *core::exchange_from_text(plain_name(value)); }
core::Environment to_core(Environment value) { return *core::environment_from_text(plain_name(value)); }
core::OrderType to_core(OrderType value) {
    // Whatever is not Market becomes a limit order, so a third constant would need its own branch
    // here.
    return value == OrderType::Market ? core::OrderType::market() : core::OrderType::limit();
}
core::OrderSide to_core(OrderSide value) {
    return value == OrderSide::Buy ? core::OrderSide::Buy : core::OrderSide::Sell;
}
core::TimeInForce to_core(TimeInForce value) {
    switch (value) {
        case TimeInForce::GTC: return core::TimeInForce::GTC;
        case TimeInForce::IOC: return core::TimeInForce::IOC;
        case TimeInForce::FOK: return core::TimeInForce::FOK;
        // Leaves through the final return. With no default label, a compiler that checks switches
        // can point out a newly added constant.
        case TimeInForce::PostOnly: break;
    }
    return core::TimeInForce::PostOnly;
}
core::Direction to_core(Direction value) {
    return value == Direction::Up ? core::Direction::Up : core::Direction::Down;
}

}  // namespace bindings::python::models
