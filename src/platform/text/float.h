#pragma once

// Text forms of floating-point numbers: the display form (positional, never an exponent), the debug form
// (always a fraction, exponent for very small or large magnitudes) and the JSON number form. All three lay
// out the shortest digits that read back to the same value.

#include <cstdint>
#include <string>

namespace platform::text {

// Shortest round-trip decimal digits of a finite value: value = 0.d1d2...dn * 10^point, without sign.
// Zero has the single digit '0' and point 1.
struct ShortestDigits {
    char digits[20];
    int length = 0;  // number of significant digits, no leading or trailing zeros (except for zero itself)
    int point = 0;   // position of the decimal point relative to the first digit
    bool negative = false;
};

ShortestDigits shortest_digits(double value);
ShortestDigits shortest_digits(float value);

// Display form: "1", "0.1", "-0", "100000000000000000000" (1e20), "0.0000001", "NaN", "inf", "-inf".
void write_float_display(std::string& out, double value);
void write_float_display(std::string& out, float value);
std::string float_display(double value);
std::string float_display(float value);

// The display form of a figure computed in floating point, without the noise of its last bits: the value rounded to
// 15 significant digits, which every decimal a double holds keeps ("0.3" for 1 - 0.7, whose shortest digits are
// 0.30000000000000004; "18500" for 18500.000000000004).
std::string figure_display(double value);

// Debug form: "1.0", "0.1", "-0.0", "1e-7", "1e16", "1.5e300", "NaN", "inf", "-inf". Exponent form when the
// magnitude is below 1e-4 (and not zero) or at least 1e16.
void write_float_debug(std::string& out, double value);
void write_float_debug(std::string& out, float value);
std::string float_debug(double value);
std::string float_debug(float value);

// JSON number form: "1.0", "0.1", "-0.0", "0.00001", "1e-6", "1000000000000000.0", "1e16", "1.5e300".
// Positional for magnitudes from 1e-5 up to below 1e16, exponent form otherwise. Non-finite values have no
// JSON number form; callers write null for them, and so does this function if given one.
void write_float_json(std::string& out, double value);
std::string float_json(double value);

}  // namespace platform::text
