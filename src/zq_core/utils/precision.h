#pragma once
// Decimal-place helpers for prices and quantities: exchanges accept them only with a limited number of
// decimal places, so the cut is made in exact decimal arithmetic rather than on the binary float.

#include <cstdint>
#include <expected>

#include "zq_core/domain/general_error.h"

namespace zq_core::utils {

// Failures carry the logged message ("Failed to convert NaN into Decimal").
using PrecisionError = domain::GeneralError;

// The value cut toward zero to `precision` decimal places: 1.239 gives 1.23, -1.239 gives -1.23, 2.675 gives 2.67.
// One rule at every magnitude: a value below a step boundary by no more than 1e-15 of its own magnitude (float
// noise, 4.5 to 9 units in the last place), and by less than half a step, books that boundary, so 0.29 to 2 places
// stays 0.29, 0.7 - 0.1 to 1 place gives 0.6 and 65455.34811399999 to 6 places gives 65455.348114; anything further
// below is cut, so the allowance never reaches a step (999999999.999999 to 6 places stays 999999999.999999). Any
// precision is accepted; beyond the value's own decimals the value comes back unchanged.
// Fails (and logs an error) for NaN, the infinities and magnitudes of 2^96 (about 7.9e28) and more.
std::expected<double, PrecisionError> truncate_to_precision(double value, std::uint32_t precision);

// The number of decimal places of a step size: 0.01 gives 2, 0.5 gives 1, 1 and 100 give 0, and zero gives 0.
// The step is first taken as the decimal the float stands for, so 0.07 gives 2 and the float sum 0.1 + 0.2
// gives 1. Fails (and logs an error) for NaN, the infinities, magnitudes of 2^96 and more, and nonzero steps
// too small to hold a digit within 28 decimal places.
std::expected<std::uint32_t, PrecisionError> get_precision(double step);

}  // namespace zq_core::utils
