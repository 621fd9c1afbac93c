/*
 * Reads numbers and booleans that JSON may carry as native values or as text, and writes numbers
 * back as JSON strings. The text parsers know nothing of JSON and fail with a plain message; the
 * readers pick a path by the kind of the value, run a parser on strings and turn a failure into a
 * JSON error placed at the value's end. Some readers take both forms, others strings alone, and
 * the optional ones map certain inputs to an absent value instead of an error.
 */
#include "zq_core/utils/lenient_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/text/float.h"

namespace zq_core::utils {

namespace {

constexpr std::string_view float_reader_error = "error while parsing a float";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters alone and does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is lowered, so word must be given in lower case.
bool equals_ignore_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != word[i]) return false;
    }
    return true;
}

// A reading error positioned after the value, as the readers' other errors are.
json::Error at_value(json::Error error, const json::ValueRef& value) {
    return std::move(error.anchor(json::Error::Anchor::at, value, json::Error::Point::end));
}

json::Error custom(std::string_view message, const json::ValueRef& value) {
    return at_value(json::Error::custom(std::string(message)), value);
}

json::Error no_match(std::string_view type_name, const json::ValueRef& value) {
    return at_value(json::Error::untagged_no_match(type_name), value);
}

// Drops commas wherever they stand, without checking the grouping: "1,234.5" becomes "1234.5", and
// "1,2" becomes "12".
std::string without_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ',') out.push_back(c);
    }
    return out;
}

// A JSON integer as u64, when it is one in range.
std::optional<std::uint64_t> integer_as_u64(const json::ValueRef& v) {
    if (v.kind() == json::Kind::uint64) return v.as_uint64();
    if (v.kind() == json::Kind::int64 && v.as_int64() >= 0) return static_cast<std::uint64_t>(v.as_int64());
    return std::nullopt;
}

// The unsigned kind is accepted up to 9223372036854775807; a larger value gives nothing rather
// than wrapping to a negative one.
std::optional<std::int64_t> integer_as_i64(const json::ValueRef& v) {
    if (v.kind() == json::Kind::int64) return v.as_int64();
    if (v.kind() == json::Kind::uint64 &&
        v.as_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(v.as_uint64());
    }
    return std::nullopt;
}

// Float text of a string that has had its commas removed, with the float readers' own message.
json::Expected<double> float_from_reader_text(std::string_view text, const json::ValueRef& value) {
    if (text == "INF") return std::numeric_limits<double>::infinity();
    auto parsed = parse_float_text(text);
    // The parser's own message is dropped here for the fixed one, unlike in the integer readers.
    if (!parsed) return std::unexpected(custom(float_reader_error, value));
    return *parsed;
}

json::Expected<std::uint64_t> u64_from_reader_text(std::string_view text, const json::ValueRef& value) {
    // The word stands for the largest u64, as an integer has no infinity; it is matched in exactly
    // this case.
    if (text == "INF") return std::numeric_limits<std::uint64_t>::max();
    auto parsed = parse_u64_text(text);
    if (!parsed) return std::unexpected(custom(parsed.error(), value));
    return *parsed;
}

json::Error string_required(const json::ValueRef& value) {
    return at_value(json::Error::invalid_type(json::Unexpected::of(value), "a string"), value);
}

}  // namespace

// ---- text parsers ----

std::optional<double> optional_float_text(std::string_view text) {
    // The parser's message is lost: a caller learns that the text is no float, not why.
    const auto parsed = parse_float_text(text);
    return parsed ? std::optional<double>(*parsed) : std::nullopt;
}

// Takes the sign off, handles the infinity and NaN words, checks the rest against the grammar by
// hand and only then lets from_chars convert it. The check comes first because from_chars stops
// quietly at trailing text and accepts forms such as a second minus sign. The sign is put back at
// the end.
std::expected<double, std::string> detail::parse_float_text_whole(std::string_view text) {
    if (text.empty()) return std::unexpected("cannot parse float from empty string");
    constexpr std::string_view invalid = "invalid float literal";
    std::size_t pos = 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view body = text.substr(pos);
    if (equals_ignore_case(body, "inf") || equals_ignore_case(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignore_case(body, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    }
    // digits [. digits] [(e|E) [sign] digits], digits on at least one side of the point
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    std::size_t fraction_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++integer_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++fraction_digits;
    }
    // Rejects "", "." and "e5" after the sign, while "5." and ".5" pass.
    if (integer_digits + fraction_digits == 0) return std::unexpected(std::string(invalid));
    const std::size_t mantissa_end = i;
    std::int64_t exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exponent_negative = body[i] == '-';
            ++i;
        }
        // Refuses "1e" and "1e+", from which from_chars would read 1 and stop before the "e".
        if (i == body.size()) return std::unexpected(std::string(invalid));
        while (i < body.size() && is_digit(body[i])) {
            // Digits stop counting once the exponent has reached 1,000,000,000, so it stays below
            // 10^10 and cannot overflow; such a value is already far outside the float range. The
            // remaining digits are still consumed, so the grammar check goes on.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        if (exponent_negative) exponent = -exponent;
    }
    // Anything left over, a space included, makes the whole text invalid.
    if (i != body.size()) return std::unexpected(std::string(invalid));

    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the float range: infinity for a large magnitude, zero for a tiny one. The magnitude's decimal
        // exponent is the explicit exponent plus the place of the first nonzero digit.
        std::int64_t first_nonzero = 0;  // power of ten of the leading nonzero digit, plus one
        bool found = false;
        // Starts at the number of integer digits and falls by one per digit, so it is the digit's
        // power of ten plus one. In "0.001e-400" the 1 is met at place -2, and -400 - 2 is not
        // above 0, so the result is zero; in "1e400" the place is 1, and 401 gives infinity.
        std::int64_t place = static_cast<std::int64_t>(integer_digits);
        for (std::size_t k = 0; k < mantissa_end && !found; ++k) {
            if (body[k] == '.') continue;
            if (body[k] != '0') {
                first_nonzero = place;
                found = true;
            }
            --place;
        }
        const bool huge = found && exponent + first_nonzero > 0;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != body.data() + body.size()) {
        return std::unexpected(std::string(invalid));
    }
    // Negating the finished value keeps the sign of zero: "-0" and "-1e-400" both give negative
    // zero.
    return negative ? -value : value;
}

namespace {

// Parses an optional sign and decimal digits, with no spaces or separators. Negative values are
// built downwards from zero, so the minimum of a signed type can be reached although its magnitude
// does not fit the positive side.
template <class T>
std::expected<T, std::string> parse_integer_text(std::string_view text) {
    if (text.empty()) return std::unexpected("cannot parse integer from empty string");
    bool negative = false;
    std::string_view digits = text;
    // For an unsigned type a minus is not taken as a sign; it stays among the digits and fails as
    // an invalid digit, even in "-0".
    if (digits.front() == '+' || (std::is_signed_v<T> && digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::unexpected("invalid digit found in string");
    T value = 0;
    // A pass of its own, ahead of the arithmetic, so that a bad character is reported before an
    // overflow: twenty nines followed by "x" is an invalid digit, not a number too large.
    for (char c : digits) {
        if (!is_digit(c)) return std::unexpected("invalid digit found in string");
    }
    for (char c : digits) {
        const int digit = c - '0';
        if (negative) {
            // Tests before multiplying, as signed overflow is undefined. With value at
            // -922337203685477580, the digit 8 gives exactly that bound and reaches the i64
            // minimum; the digit 9 gives a bound ending in 579, so the number is too small.
            if (value < (std::numeric_limits<T>::min() + digit) / 10) {
                return std::unexpected("number too small to fit in target type");
            }
            value = static_cast<T>(value * 10 - digit);
        } else {
            // The same test upwards: for u64, after 1844674407370955161 the digit 5 is accepted
            // and gives the maximum, while 6 lowers the bound to a value ending in 160 and fails.
            if (value > (std::numeric_limits<T>::max() - digit) / 10) {
                return std::unexpected("number too large to fit in target type");
            }
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return value;
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_u64_text(std::string_view text) {
    return parse_integer_text<std::uint64_t>(text);
}

std::expected<std::int64_t, std::string> parse_i64_text(std::string_view text) {
    return parse_integer_text<std::int64_t>(text);
}

std::expected<bool, std::string> parse_bool_text(std::string_view text) {
    // The match is exact: "True", "1" and text with spaces are refused.
    if (text == "true") return true;
    if (text == "false") return false;
    return std::unexpected("provided string was not `true` or `false`");
}

// ---- readers ----

json::Expected<double> deserialize_string_or_float(json::ValueRef value) {
    // Commas are removed for floats alone; the integer readers below pass their text on unchanged,
    // so "1,000" fails there.
    if (value.is_string()) return float_from_reader_text(without_commas(value.as_string()), value);
    if (value.is_number()) return value.number_as_double();
    return std::unexpected(no_match("StringOrFloat", value));
}

json::Expected<std::optional<double>> deserialize_string_or_float_opt(json::ValueRef value) {
    if (value.is_string()) {
        const std::string text = without_commas(value.as_string());
        if (text == "INF") return std::numeric_limits<double>::infinity();
        // Tested after the commas are gone, so a text made of commas alone counts as absent too.
        // "UNKNOWN" must be in capitals.
        if (text.empty() || text == "UNKNOWN") return std::nullopt;
        auto parsed = float_from_reader_text(text, value);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        return *parsed;
    }
    if (value.is_number()) return value.number_as_double();
    if (value.is_null()) return std::nullopt;
    return std::unexpected(no_match("StringOrFloatOpt", value));
}

json::Expected<std::uint64_t> deserialize_string_or_u64(json::ValueRef value) {
    if (value.is_string()) return u64_from_reader_text(value.as_string(), value);
    // A negative integer or a number held as a float is not converted; it ends in the no-match
    // error.
    if (const auto integer = integer_as_u64(value)) return *integer;
    return std::unexpected(no_match("StringOrU64", value));
}

json::Expected<std::optional<std::uint64_t>> deserialize_string_or_u64_opt(json::ValueRef value) {
    if (value.is_string()) {
        const std::string_view text = value.as_string();
        if (text == "INF") return std::numeric_limits<std::uint64_t>::max();
        // This has to come before the parser, which would report both texts as errors.
        if (text.empty() || text == "UNKNOWN") return std::nullopt;
        auto parsed = u64_from_reader_text(text, value);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        return *parsed;
    }
    if (const auto integer = integer_as_u64(value)) return *integer;
    if (value.is_null()) return std::nullopt;
    return std::unexpected(no_match("StringOrU64Opt", value));
}

json::Expected<std::int64_t> deserialize_string_or_i64(json::ValueRef value) {
    if (value.is_string()) {
        const std::string_view text = value.as_string();
        // Saturates to the i64 maximum. There is no counterpart for the minimum: "-INF" goes to
        // the parser and fails.
        if (text == "INF") return std::numeric_limits<std::int64_t>::max();
        auto parsed = parse_i64_text(text);
        if (!parsed) return std::unexpected(custom(parsed.error(), value));
        return *parsed;
    }
    if (const auto integer = integer_as_i64(value)) return *integer;
    return std::unexpected(no_match("StringOrI64", value));
}

json::Expected<bool> deserialize_string_or_bool(json::ValueRef value) {
    if (value.is_string()) {
        auto parsed = parse_bool_text(value.as_string());
        if (!parsed) return std::unexpected(custom(parsed.error(), value));
        return *parsed;
    }
    if (value.is_bool()) return value.as_bool();
    // Numbers land here as well, so 0 and 1 are not read as booleans.
    return std::unexpected(no_match("StringOrBool", value));
}

// The strict reader: a native number or boolean is an error, commas are kept, and the parser's own
// message reaches the caller. "INF" has no special meaning here for integers.
template <class T>
requires(std::is_same_v<T, double> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
         std::is_same_v<T, bool>) json::Expected<T> deserialize_from_str(json::ValueRef value) {
    if (!value.is_string()) return std::unexpected(string_required(value));
    const std::string_view text = value.as_string();
    const auto parsed = [&]() -> std::expected<T, std::string> {
        if constexpr (std::is_same_v<T, double>) {
            return parse_float_text(text);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return parse_u64_text(text);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return parse_i64_text(text);
        } else {
            // The last branch serves bool by elimination, so a type added to the constraint needs
            // a branch above it.
            return parse_bool_text(text);
        }
    }();
    if (!parsed) return std::unexpected(custom(parsed.error(), value));
    return *parsed;
}

// The template is defined in this source file, so each type used elsewhere needs its line here.
template json::Expected<double> deserialize_from_str<double>(json::ValueRef);
template json::Expected<std::uint64_t> deserialize_from_str<std::uint64_t>(json::ValueRef);
template json::Expected<std::int64_t> deserialize_from_str<std::int64_t>(json::ValueRef);
template json::Expected<bool> deserialize_from_str<bool>(json::ValueRef);

// Only an empty string is absent. Null is an error, unlike in the _opt readers above, and
// "UNKNOWN" is ordinary text: returned as it stands for a string, refused as an invalid digit for
// u64.
template <class T>
requires(std::is_same_v<T, double> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::string>)
    json::Expected<std::optional<T>> deserialize_optional_from_str(json::ValueRef value) {
    if (!value.is_string()) return std::unexpected(string_required(value));
    const std::string_view text = value.as_string();
    if (text.empty()) return std::nullopt;
    // Strings return before the call below, as deserialize_from_str does not accept that type.
    if constexpr (std::is_same_v<T, std::string>) {
        return std::string(text);
    } else {
        auto parsed = deserialize_from_str<T>(value);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        return *parsed;
    }
}

template json::Expected<std::optional<double>> deserialize_optional_from_str<double>(json::ValueRef);
template json::Expected<std::optional<std::uint64_t>> deserialize_optional_from_str<std::uint64_t>(json::ValueRef);
template json::Expected<std::optional<std::string>> deserialize_optional_from_str<std::string>(json::ValueRef);

// ---- writers ----

void serialize_as_string(json::Output& out, double value) { out.string(platform::text::float_display(value)); }

void serialize_as_string(json::Output& out, std::uint64_t value) { out.string(std::to_string(value)); }

void serialize_as_string(json::Output& out, std::int64_t value) { out.string(std::to_string(value)); }

void serialize_option_as_string(json::Output& out, const std::optional<double>& value) {
    // Tests for presence, not for the number, so a held zero is written as a string and not as
    // null.
    if (value) {
        serialize_as_string(out, *value);
    } else {
        out.null();
    }
}

void serialize_option_as_string(json::Output& out, const std::optional<std::uint64_t>& value) {
    if (value) {
        serialize_as_string(out, *value);
    } else {
        // The _opt readers take this null back as absent; deserialize_optional_from_str refuses
        // it.
        out.null();
    }
}

}  // namespace zq_core::utils
