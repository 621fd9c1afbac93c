#pragma once

// Crossing between the Python enumerations and the core's, always by name (the two numberings differ).
// A core value without a Python constant (an option or margin market, `LimitMaker`, `UselessStatus`, ...)
// is an error naming it; it never becomes another constant.

#include <expected>
#include <string>

#include "bindings/python/models/enums.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/unified_account.h"

namespace bindings::python::models {

namespace core = zq_core::domain;

// "<Kind> <Name> has no Python form", for example "Exchange BybitOption has no Python form".
using ConversionError = std::string;

std::expected<Exchange, ConversionError> from_core(core::Exchange value);
std::expected<OrderType, ConversionError> from_core(const core::OrderType& value);  // stop kinds drop the trigger
std::expected<OrderSide, ConversionError> from_core(core::OrderSide value);
std::expected<OrderStatus, ConversionError> from_core(core::OrderStatus value);
std::expected<TimeInForce, ConversionError> from_core(core::TimeInForce value);
std::expected<PositionSide, ConversionError> from_core(core::PositionSide value);
std::expected<PositionMargin, ConversionError> from_core(core::PositionMargin value);
std::expected<Direction, ConversionError> from_core(core::Direction value);

core::Exchange to_core(Exchange value);
core::Environment to_core(Environment value);
core::OrderType to_core(OrderType value);
core::OrderSide to_core(OrderSide value);
core::TimeInForce to_core(TimeInForce value);
core::Direction to_core(Direction value);

}  // namespace bindings::python::models
