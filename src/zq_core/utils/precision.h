#pragma once
// Decimal-place and step helpers for prices and quantities: exchanges accept them only on their steps (a tick of
// 0.5, a quantity step of 0.001), so the cut is made in exact decimal arithmetic rather than on the binary float.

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

// The value cut toward zero to a whole multiple of `step`: 26000.3 on a step of 0.5 gives 26000, 26000.74 gives
// 26000.5, -0.7 on 0.25 gives -0.5, 123 on 5 gives 120. The step is taken as the decimal the float stands for
// (get_precision), the value is first cut to the step's decimals by truncate_to_precision (its float-noise rule
// included), then down to the multiple; so a step that is a power of ten (0.01, 1) gives exactly what
// truncate_to_precision gives with its decimals, and a step of 0 cuts to whole numbers, as its count of 0 decimals
// does. Fails (and logs an error) as both helpers fail, and for a negative step.
std::expected<double, PrecisionError> truncate_to_step(double value, double step);

// The number of decimal places of a step size: 0.01 gives 2, 0.5 gives 1, 1 and 100 give 0, and zero gives 0.
// The step is first taken as the decimal the float stands for, so 0.07 gives 2 and the float sum 0.1 + 0.2
// gives 1. Fails (and logs an error) for NaN, the infinities, magnitudes of 2^96 and more, and nonzero steps
// too small to hold a digit within 28 decimal places.
std::expected<std::uint32_t, PrecisionError> get_precision(double step);

}  // namespace zq_core::utils
