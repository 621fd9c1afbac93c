/*
 * Splits a floating-point value into its shortest round-trip digits and a decimal point position,
 * then lays these out as display, debug or JSON text. The writers append to the caller's string;
 * the functions that return a string start from an empty one. Infinities and NaN have to be turned
 * aside before the digits are taken, because the split expects a text with an exponent, so each
 * writer tests for them first. The forms share two layouts and differ in when they switch to an
 * exponent and whether a whole number gets ".0".
 */
#include "platform/text/float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform::text {

namespace {

// std::to_chars in scientific form without a precision gives the shortest round-trip digits; we take them
// apart into digits and decimal point position and lay them out ourselves.
template <class F>
ShortestDigits shortest_digits_of(F value) {
    ShortestDigits result;
    // signbit sees the sign of -0.0, which a comparison with zero would miss.
    result.negative = std::signbit(value);
    const F magnitude = std::fabs(value);
    if (magnitude == 0) {
        result.digits[0] = '0';
        result.length = 1;
        result.point = 1;
        return result;
    }
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    // buffer: d[.ddd]e(+|-)xx
    const char* p = buffer;
    result.digits[result.length++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') result.digits[result.length++] = *p++;
    }
    ++p;  // 'e'
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    while (result.length > 1 && result.digits[result.length - 1] == '0') --result.length;
    // The scientific text has one digit before its point, hence the 1: 150 is written 1.5e+02 and
    // becomes digits 15 with point 3.
    result.point = exponent + 1;
    return result;
}

void append_zeros(std::string& out, int count) {
    if (count > 0) out.append(static_cast<std::size_t>(count), '0');
}

void append_exponent(std::string& out, int exponent) {
    out.push_back('e');
    char buffer[8];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, exponent).ptr;
    out.append(buffer, end);
}

// Positional layout of the digits, with at least `min_fraction` fraction digits (0 or 1).
void write_positional(std::string& out, const ShortestDigits& d, int min_fraction) {
    // With digits 15 the three branches give 0.0015 for point -2, 1.5 for point 1 and 150 for
    // point 3.
    if (d.negative) out.push_back('-');
    const int n = d.length;
    const int point = d.point;
    if (point <= 0) {
        out.append("0.");
        append_zeros(out, -point);
        out.append(d.digits, static_cast<std::size_t>(n));
    } else if (point < n) {
        out.append(d.digits, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(d.digits + point, static_cast<std::size_t>(n - point));
    } else {
        out.append(d.digits, static_cast<std::size_t>(n));
        append_zeros(out, point - n);
        // The other two branches already end in a fraction, so min_fraction matters for whole
        // numbers alone.
        if (min_fraction > 0) out.append(".0");
    }
}

// Exponent layout: d[.ddd]e<exp>, e.g. 1e16, 1.5e-7.
void write_exponential(std::string& out, const ShortestDigits& d) {
    if (d.negative) out.push_back('-');
    out.push_back(d.digits[0]);
    if (d.length > 1) {
        out.push_back('.');
        out.append(d.digits + 1, static_cast<std::size_t>(d.length - 1));
    }
    // Takes back the 1 added when the digits were split: digits 15 with point -6 give 1.5e-7.
    append_exponent(out, d.point - 1);
}

template <class F>
bool write_non_finite(std::string& out, F value) {
    // The sign of a NaN is dropped.
    if (std::isnan(value)) {
        out.append("NaN");
        return true;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-inf" : "inf");
        return true;
    }
    return false;
}

template <class F>
void write_display_impl(std::string& out, F value) {
    if (write_non_finite(out, value)) return;
    write_positional(out, shortest_digits_of(value), 0);
}

template <class F>
void write_debug_impl(std::string& out, F value) {
    if (write_non_finite(out, value)) return;
    const F magnitude = std::fabs(value);
    const ShortestDigits d = shortest_digits_of(value);
    // Zero is kept out of the lower test so that it prints as 0.0 and not as 0e0.
    if ((magnitude != 0 && magnitude < static_cast<F>(1e-4)) || magnitude >= static_cast<F>(1e16)) {
        write_exponential(out, d);
    } else {
        write_positional(out, d, 1);
    }
}

}  // namespace

ShortestDigits shortest_digits(double value) { return shortest_digits_of(value); }
// Works on the float itself: 0.1f has the single digit 1, while widening it to double first would
// give 0.10000000149011612.
ShortestDigits shortest_digits(float value) { return shortest_digits_of(value); }

void write_float_display(std::string& out, double value) { write_display_impl(out, value); }
void write_float_display(std::string& out, float value) { write_display_impl(out, value); }

std::string float_display(double value) {
    std::string out;
    write_float_display(out, value);
    return out;
}

std::string figure_display(double value) {
    if (!std::isfinite(value)) return float_display(value);
    char text[32];
    // One leading digit and 14 after the point make 15 significant digits.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    // Starts as value because from_chars leaves its target unchanged when the text is out of
    // range. The largest double rounds up to 1.79769313486232e+308, which no double holds, so it
    // is shown unrounded.
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return float_display(rounded);
}

std::string float_display(float value) {
    std::string out;
    write_float_display(out, value);
    return out;
}

void write_float_debug(std::string& out, double value) { write_debug_impl(out, value); }
void write_float_debug(std::string& out, float value) { write_debug_impl(out, value); }

std::string float_debug(double value) {
    std::string out;
    write_float_debug(out, value);
    return out;
}

std::string float_debug(float value) {
    std::string out;
    write_float_debug(out, value);
    return out;
}

void write_float_json(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    const ShortestDigits d = shortest_digits_of(value);
    // Positional from 1e-5 up to below 1e16 (point from -4 to 16), as the shortest-digits JSON writers do.
    if (d.point > -5 && d.point <= 16) {
        write_positional(out, d, 1);
    } else {
        // 1e16 has point 17 and 1e-6 has point -5, so both land here.
        write_exponential(out, d);
    }
}

std::string float_json(double value) {
    std::string out;
    write_float_json(out, value);
    return out;
}

}  // namespace platform::text
