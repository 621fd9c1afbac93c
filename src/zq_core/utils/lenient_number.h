#pragma once
// Readers for numeric fields that exchanges send sometimes as a JSON number and sometimes as a string (with
// thousands separators, "INF" for unlimited, "" or "UNKNOWN" for missing), and writers for numbers an exchange
// expects as strings (or any value as its display text). Each reader is a function over one JSON value and a
// field codec for record descriptions:
//
//     json::field(&Order::qty, "qty").with<StringOrFloat>()
//     json::field(&Order::price, "price").with<NumberText>()
//
// A reading codec writes the member with its type's own JSON writer; a writing codec reads it with its type's
// own reader; ReadWrite combines one of each. The combinations every exchange's records use have one name each
// (NumberText and the others at the end), and zq_core/utils/number_text_field.h writes such fields.
//
// Text forms:
// - float text: optional sign, digits with an optional point (digits on at least one side), optional exponent
//   (e/E, optional sign, digits); or inf, infinity, nan in any letter case with an optional sign;
// - unsigned integer text: optional "+", digits; signed: optional "+" or "-", digits. No blanks, no separators.
// Integer texts fail with "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type" or "number too small to fit in target type".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/error.h"
#include "platform/json/read.h"
#include "platform/json/value.h"
#include "platform/json/write.h"
#include "platform/text/display.h"

namespace zq_core::utils {

namespace json = platform::json;

// ---- text parsers (the errors are the message texts) ----

namespace detail {

// The usual text, a plain decimal of at most 15 digits with an optional minus ("37012.45", "-0.5", "17"), read on a
// short path: its digits and the power of ten of its decimals are exact doubles, so their quotient is the correctly
// rounded value, the one the whole reading gives. None for any other text. (Inline: candle rows read five per row.)
inline std::optional<double> plain_decimal(std::string_view text) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr std::ptrdiff_t kMostDigits = 15;  // below 2^53: every such integer is a double
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t digits = 0;
    const char* const whole = p;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - whole;
    std::ptrdiff_t decimals = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        while (p != end && static_cast<unsigned>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        }
        decimals = p - fraction;
        count += decimals;
    }
    if (p != end || count == 0 || count > kMostDigits) return std::nullopt;
    const double value = static_cast<double>(digits) / kPowers[decimals];
    return negative ? -value : value;
}

std::expected<double, std::string> parse_float_text_whole(std::string_view text);

}  // namespace detail

// "invalid float literal", ...
inline std::expected<double, std::string> parse_float_text(std::string_view text) {
    if (const auto plain = detail::plain_decimal(text)) return *plain;
    return detail::parse_float_text_whole(text);
}
std::expected<std::uint64_t, std::string> parse_u64_text(std::string_view text);
std::expected<std::int64_t, std::string> parse_i64_text(std::string_view text);
std::expected<bool, std::string> parse_bool_text(std::string_view text);  // "provided string was not `true` or `false`"
// A figure a record keeps as decimal text ("" when the answer left it out): none for "" and for a text that is no
// float text.
std::optional<double> optional_float_text(std::string_view text);

// ---- readers ----

// Number: the number. String: every "," removed; "INF" gives +infinity; otherwise float text ("error while
// parsing a float"). Anything else: "data did not match any variant of untagged enum StringOrFloat".
json::Expected<double> deserialize_string_or_float(json::ValueRef value);
// As above, plus null, "" (after removing commas) and "UNKNOWN" give none (untagged enum StringOrFloatOpt).
json::Expected<std::optional<double>> deserialize_string_or_float_opt(json::ValueRef value);
// Integer 0..2^64-1, or string: "INF" gives 18446744073709551615, otherwise unsigned integer text.
json::Expected<std::uint64_t> deserialize_string_or_u64(json::ValueRef value);
// As above, plus null, "" and "UNKNOWN" give none.
json::Expected<std::optional<std::uint64_t>> deserialize_string_or_u64_opt(json::ValueRef value);
// Integer in the i64 range, or string: "INF" gives 9223372036854775807, otherwise signed integer text.
json::Expected<std::int64_t> deserialize_string_or_i64(json::ValueRef value);
// Boolean, or exactly "true" / "false".
json::Expected<bool> deserialize_string_or_bool(json::ValueRef value);

// A JSON string (anything else is an invalid type) holding T's text form: float text (errors "cannot parse
// float from empty string", "invalid float literal"), integer text, or "true" / "false".
template <class T>
requires(std::is_same_v<T, double> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
         std::is_same_v<T, bool>) json::Expected<T> deserialize_from_str(json::ValueRef value);

// A JSON string: empty gives none, otherwise T's text form (any text for std::string).
template <class T>
requires(std::is_same_v<T, double> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::string>)
    json::Expected<std::optional<T>> deserialize_optional_from_str(json::ValueRef value);

// ---- writers ----

// The number's text as a JSON string: integers in decimal, floats in their shortest display form without
// exponent or ".0" (0.1, 5, 0.0000001, -0, NaN, inf, -inf).
void serialize_as_string(json::Output& out, double value);
void serialize_as_string(json::Output& out, std::uint64_t value);
void serialize_as_string(json::Output& out, std::int64_t value);
// null when absent, otherwise as serialize_as_string.
void serialize_option_as_string(json::Output& out, const std::optional<double>& value);
void serialize_option_as_string(json::Output& out, const std::optional<std::uint64_t>& value);

// Any value with a display form, written as a JSON string of that text: a float as its shortest positional
// digits (1000, 0.25, inf, NaN), an integer in decimal, an enumeration as its display text.
template <class T>
requires platform::text::HasDisplay<T>
void serialize_as_display(json::Output& out, const T& value) { out.string(platform::text::display(value)); }

// ---- field codecs ----

namespace detail {
template <class T>
json::Result assign(json::Expected<T>&& read, T& out) {
    if (!read) return std::unexpected(std::move(read.error()));
    out = std::move(*read);
    return {};
}
// Reading codecs write the member as its type does.
struct DefaultWrite {
    template <class M>
    static void write(json::Output& out, const M& value) {
        json::write_value(out, value);
    }
};
// Writing codecs read the member as its type does.
struct DefaultRead {
    template <class M>
    static json::Result read(json::ValueRef value, M& out) {
        return json::read_into(value, out);
    }
};
}  // namespace detail

struct StringOrFloat : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, double& out) {
        return detail::assign(deserialize_string_or_float(v), out);
    }
};
struct StringOrFloatOpt : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, std::optional<double>& out) {
        return detail::assign(deserialize_string_or_float_opt(v), out);
    }
};
struct StringOrU64 : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, std::uint64_t& out) {
        return detail::assign(deserialize_string_or_u64(v), out);
    }
};
struct StringOrU64Opt : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, std::optional<std::uint64_t>& out) {
        return detail::assign(deserialize_string_or_u64_opt(v), out);
    }
};
struct StringOrI64 : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, std::int64_t& out) {
        return detail::assign(deserialize_string_or_i64(v), out);
    }
};
struct StringOrBool : detail::DefaultWrite {
    static json::Result read(json::ValueRef v, bool& out) { return detail::assign(deserialize_string_or_bool(v), out); }
};
struct FromStr : detail::DefaultWrite {
    template <class T>
    static json::Result read(json::ValueRef v, T& out) requires requires {
        deserialize_from_str<T>(v);
    }
    { return detail::assign(deserialize_from_str<T>(v), out); }
};
struct OptionalFromStr : detail::DefaultWrite {
    template <class T>
    static json::Result read(json::ValueRef v, std::optional<T>& out) requires requires {
        deserialize_optional_from_str<T>(v);
    }
    { return detail::assign(deserialize_optional_from_str<T>(v), out); }
};

struct AsString : detail::DefaultRead {
    static void write(json::Output& out, double value) { serialize_as_string(out, value); }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) static void write(json::Output& out, T value) {
        if constexpr (std::is_signed_v<T>) {
            serialize_as_string(out, static_cast<std::int64_t>(value));
        } else {
            serialize_as_string(out, static_cast<std::uint64_t>(value));
        }
    }
};
struct OptionAsString : detail::DefaultRead {
    static void write(json::Output& out, const std::optional<double>& value) { serialize_option_as_string(out, value); }
    static void write(json::Output& out, const std::optional<std::uint64_t>& value) {
        serialize_option_as_string(out, value);
    }
};

// Writes the member as serialize_as_display does; reads it as its type does.
struct AsDisplay : detail::DefaultRead {
    template <class T>
    requires platform::text::HasDisplay<T>
    static void write(json::Output& out, const T& value) { serialize_as_display(out, value); }
};

// Reads with the reading codec R and writes with the writing codec W.
template <class R, class W>
struct ReadWrite {
    template <class M>
    static json::Result read(json::ValueRef v, M& out) requires requires {
        R::read(v, out);
    }
    { return R::read(v, out); }
    template <class M>
    static void write(json::Output& out, const M& value) requires requires {
        W::write(out, value);
    }
    { W::write(out, value); }
};

// A figure a record keeps as the venue's decimal text, read from a JSON string as it is and written back as that
// string ("" where the answer leaves it out), for a conversion to read where it needs it. The figure gate
// (zq_core/domain/record_figures.h) holds such a text to being a finite number, as it holds a number: it holds every
// member whose codec is a TextFigure so (a venue's own reading of its texts, `struct Figure : Text, TextFigure {}`).
struct TextFigure {};
struct FigureText : TextFigure, detail::DefaultRead, detail::DefaultWrite {};

// A number sent as a number or as its text, written back as text.
using NumberText = ReadWrite<StringOrFloat, AsString>;
// An unsigned integer sent as a number or as its text, written back as text.
using UnsignedText = ReadWrite<StringOrU64, AsString>;
// A signed integer sent as a number or as its text, written back as text.
using IntegerText = ReadWrite<StringOrI64, AsString>;
// A number that may be absent ("" and "UNKNOWN" too), written back as text when present.
using OptionalNumberText = ReadWrite<StringOrFloatOpt, OptionAsString>;

}  // namespace zq_core::utils
