#pragma once

// RFC 3339 date-times on std::chrono::sys_time: writing with a chosen fraction and zone form,
// reading with any offset, and the debug and display forms of UTC time points.
//
//   format_rfc3339(t, FractionDigits::Millis)                 2024-01-02T03:04:05.250Z
//   format_rfc3339(t)                      (Auto)             2024-01-02T03:04:05.250Z, 2024-01-02T03:04:05Z
//   format_rfc3339(t, FractionDigits::Auto, ZoneForm::Offset) 2024-01-02T03:04:05.250+00:00
//   debug form                                                2024-01-02T03:04:05.250Z   (Auto, "Z")
//   display form                                              2024-01-02 03:04:05.250 UTC
//
// A year outside 0..9999 is written with an explicit sign and at least four digits (+10000, -0001).

#include <chrono>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::text {

// A UTC instant to the nanosecond; representable from 1677-09-21T00:12:43.145224192Z to
// 2262-04-11T23:47:16.854775807Z.
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// How many digits of the second's fraction to write. Fixed counts truncate (never round).
// `Auto` writes none for a whole second, otherwise 3, 6 or 9: the fewest that show it exactly.
enum class FractionDigits : std::uint8_t { None = 0, Millis = 3, Micros = 6, Nanos = 9, Auto = 255 };

// The zone suffix: "Z", or the numeric offset "+00:00".
enum class ZoneForm : std::uint8_t { Z, Offset };

// Why a text is not an RFC 3339 date-time (or not one the target type can hold).
enum class DateTimeParseError : std::uint8_t {
    Invalid,          // "input contains invalid characters"
    TooShort,         // "premature end of input"
    TooLong,          // "trailing input"
    OutOfRange,       // "input is out of range": a field beyond its range (month 13, 25:00, Feb 30)
    Unrepresentable,  // "date-time is outside the representable range" of the target time type
};

[[nodiscard]] std::string_view text(DateTimeParseError error) noexcept;

namespace detail {
// The calendar pieces of an instant, split as seconds since the epoch and a sub-second part.
void write_rfc3339(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos, FractionDigits digits,
                   ZoneForm zone);
void write_datetime_display(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos);

struct ParsedInstant {
    std::int64_t unix_seconds;  // UTC, offset applied
    std::uint32_t nanos;        // 0..999'999'999
};
[[nodiscard]] std::expected<ParsedInstant, DateTimeParseError> parse_rfc3339(std::string_view text) noexcept;

template <class Duration>
void split(std::chrono::sys_time<Duration> time, std::int64_t& seconds, std::uint32_t& nanos) noexcept {
    using Period = typename Duration::period;
    const auto count = time.time_since_epoch().count();
    if constexpr (std::is_integral_v<typename Duration::rep> && Period::num == 1 && Period::den <= 1'000'000'000 &&
                  1'000'000'000 % Period::den == 0) {
        // Seconds or a decimal fraction of them: split the count itself, so the extremes cannot overflow.
        auto whole = static_cast<std::int64_t>(count / Period::den);
        auto rest = static_cast<std::int64_t>(count % Period::den);
        if (rest < 0) {
            --whole;
            rest += Period::den;
        }
        seconds = whole;
        nanos = static_cast<std::uint32_t>(rest * (1'000'000'000 / Period::den));
    } else if constexpr (std::is_integral_v<typename Duration::rep> && Period::den == 1) {
        // Minutes, hours, days: whole seconds; a product beyond 64 bits saturates (and is written as out of range).
        std::int64_t product = 0;
        if (__builtin_mul_overflow(static_cast<std::int64_t>(count), static_cast<std::int64_t>(Period::num),
                                   &product)) {
            product = count < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
        seconds = product;
        nanos = 0;
    } else {
        const auto whole = std::chrono::floor<std::chrono::seconds>(time);
        seconds = static_cast<std::int64_t>(whole.time_since_epoch().count());
        nanos = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(time - whole).count());
    }
}
}  // namespace detail

template <class Duration>
void write_rfc3339(std::string& out, std::chrono::sys_time<Duration> time, FractionDigits digits = FractionDigits::Auto,
                   ZoneForm zone = ZoneForm::Z) {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    detail::split(time, seconds, nanos);
    detail::write_rfc3339(out, seconds, nanos, digits, zone);
}

template <class Duration>
[[nodiscard]] std::string format_rfc3339(std::chrono::sys_time<Duration> time,
                                         FractionDigits digits = FractionDigits::Auto, ZoneForm zone = ZoneForm::Z) {
    std::string out;
    write_rfc3339(out, time, digits, zone);
    return out;
}

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|-hh:mm)" ("t", "z" and a blank for "T" also
// accepted) and converts it to UTC. Fraction digits beyond the precision of `Duration` are
// dropped; a seconds value of 60 (a leap second) counts as the first second of the next minute.
template <class Duration = std::chrono::nanoseconds>
[[nodiscard]] std::expected<std::chrono::sys_time<Duration>, DateTimeParseError> parse_rfc3339(
    std::string_view text) noexcept {
    static_assert(std::is_integral_v<typename Duration::rep>, "parse_rfc3339 needs an integral duration");
    const auto parsed = detail::parse_rfc3339(text);
    if (!parsed) return std::unexpected(parsed.error());
    using Period = typename Duration::period;
    using Rep = typename Duration::rep;
    // Exact in 128 bits: nanoseconds since the epoch, scaled to the period, floored.
    __extension__ typedef __int128 Int128;
    const Int128 total_nanos = static_cast<Int128>(parsed->unix_seconds) * 1'000'000'000 + parsed->nanos;
    const Int128 numerator = total_nanos * Period::den;
    const Int128 denominator = static_cast<Int128>(Period::num) * 1'000'000'000;
    Int128 units = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --units;
    if (units < static_cast<Int128>(std::numeric_limits<Rep>::min()) ||
        units > static_cast<Int128>(std::numeric_limits<Rep>::max())) {
        return std::unexpected(DateTimeParseError::Unrepresentable);
    }
    return std::chrono::sys_time<Duration>(Duration(static_cast<Rep>(units)));
}

template <>
struct Display<DateTimeParseError> {
    static void write(std::string& out, DateTimeParseError error) { out.append(text(error)); }
};
// The variant name: "Invalid", "TooShort", "TooLong", "OutOfRange", "Unrepresentable".
template <>
struct Debug<DateTimeParseError> {
    static void write(std::string& out, DateTimeParseError error);
};

// Debug form: RFC 3339 with the automatic fraction and "Z" (2024-01-02T03:04:05.250Z).
template <class Duration>
struct Debug<std::chrono::sys_time<Duration>> {
    static void write(std::string& out, const std::chrono::sys_time<Duration>& time) { write_rfc3339(out, time); }
};

// Display form: date, blank, time with the automatic fraction, " UTC" (2024-01-02 03:04:05.250 UTC).
template <class Duration>
struct Display<std::chrono::sys_time<Duration>> {
    static void write(std::string& out, const std::chrono::sys_time<Duration>& time) {
        std::int64_t seconds = 0;
        std::uint32_t nanos = 0;
        detail::split(time, seconds, nanos);
        detail::write_datetime_display(out, seconds, nanos);
    }
};

}  // namespace platform::text
