/*
 * Pins the readers and writers for numbers that JSON may carry either bare or as strings. The read
 * helper runs one reader over a JSON text and gives its value or its error message, and most tests
 * compare that message word for word. The later tests bind the same readers and writers to the
 * fields of a record, so that from_str and to_string pass through them, and then check the writers
 * alone. The lenient readers accept bare values and special words, while the deserialize_from_str
 * family insists on a string.
 */
#include "zq_core/utils/lenient_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "platform/json/record.h"

namespace zq_core::utils {
namespace lenient_number_test {
namespace {

// Runs `reader` over the JSON text; gives the value or the error's display text.
template <class F>
auto read(F reader, std::string_view text) {
    // The document has to outlive the reader call and resolve below, since both work on it.
    auto document = json::parse(text);
    EXPECT_TRUE(document.has_value()) << text;
    auto result = reader(document->root());
    using R = std::expected<typename decltype(result)::value_type, std::string>;
    if (!result) {
        result.error().resolve(*document);
        // message() carries no position, so the tests can compare the bare reason; display(), used
        // for the record below, adds line and column.
        return R(std::unexpected(result.error().message()));
    }
    // The value is copied out, so the result stays valid after the document is gone.
    return R(*result);
}

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(StringOrFloat, NumbersStringsSeparatorsAndInf) {
    struct Case {
        const char* json;
        double expected;
    };
    // Commas in a string are removed as thousands separators wherever they stand, so "0,5" is read
    // as 05 and gives 5, not one half.
    const Case ok[] = {
        {"0.5", 0.5},
        {R"("0.5")", 0.5},
        {R"("0,5")", 5.0},
        {R"("1,234.5")", 1234.5},
        {R"("INF")", inf},
        {R"("inf")", inf},
        {R"("-Infinity")", -inf},
        {"42", 42.0},
        {"-7", -7.0},
        {"18446744073709551615", 18446744073709551615.0},
        {R"("1e3")", 1000.0},
        {R"(".5")", 0.5},
        {R"("5.")", 5.0},
        {R"("+2.5E-1")", 0.25},
        {R"("1e400")", inf},
        {R"("1e-400")", 0.0},
    };
    for (const auto& c : ok) {
        const auto r = read(deserialize_string_or_float, c.json);
        ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.json;
    }
    EXPECT_TRUE(std::isnan(*read(deserialize_string_or_float, R"("NaN")")));
    // A lone comma leaves an empty text once separators are removed, and fails just as "" does.
    for (const char* bad : {R"("")", R"("12abc")", R"(",")", R"(" 1")", R"("1e")", R"(".")", R"("e5")", R"("--1")"}) {
        EXPECT_EQ(read(deserialize_string_or_float, bad).error(), "error while parsing a float") << bad;
    }
    // These have a JSON type the reader does not take at all, so the error names the reader's
    // variants and not the float grammar.
    for (const char* bad : {"null", "true", "[]", "{}"}) {
        EXPECT_EQ(read(deserialize_string_or_float, bad).error(),
                  "data did not match any variant of untagged enum StringOrFloat")
            << bad;
    }
}

// Plain decimals (up to 15 digits) are read on a short path: every one gives the correctly rounded double, as the
// general reader does, and the texts beside them still read as before.
TEST(FloatText, PlainDecimalsReadAsTheGeneralReaderReadsThem) {
    // The fixed start value makes every run test the same texts, so a failure can be repeated. The
    // step below relies on unsigned arithmetic wrapping around.
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The top four bits give 0 to 15, so the remainder plus one lies between 1 and 15, the
        // longest text the short path takes.
        const int digits = 1 + static_cast<int>((state >> 60) % 15);
        // The range runs from 0 to digits inclusive; when all digits are decimals the text starts
        // with the point, as in .123.
        const int decimals = static_cast<int>((state >> 56) % static_cast<std::uint64_t>(digits + 1));
        // Padding to 15 places guarantees enough characters for substr and also yields leading
        // zeros. The shift keeps the sign bit used below out of the digits.
        std::string text = fmt::format("{:015}", (state >> 4) % 1'000'000'000'000'000u).substr(0, digits);
        // The position counts from the end: 123 with two decimals gets its point at 3 - 2 = 1 and
        // becomes 1.23.
        if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
        if (state & 1) text.insert(0, "-");
        double expected = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // from_chars may stop early and still succeed, so the end pointer is checked too before
        // its result serves as the reference.
        ASSERT_TRUE(ec == std::errc{} && end == text.data() + text.size()) << text;
        const auto read = parse_float_text(text);
        ASSERT_TRUE(read.has_value()) << text;
        ASSERT_EQ(*read, expected) << text;
        // A text such as -000 gives -0.0, which equals 0.0, so the sign needs its own check.
        ASSERT_EQ(std::signbit(*read), std::signbit(expected)) << text;
    }
    // Each of these has something the generated texts lack, such as a plus, an exponent, a
    // trailing point or more than 15 digits.
    const std::vector<std::pair<std::string_view, double>> others = {{"5.", 5.0},
                                                                     {".5", 0.5},
                                                                     {"-.5", -0.5},
                                                                     {"+5", 5.0},
                                                                     {"1e3", 1000.0},
                                                                     {"1234567890123456", 1234567890123456.0},
                                                                     {"0.1234567890123456789", 0.1234567890123456789},
                                                                     {"-0", -0.0}};
    for (const auto& [text, value] : others) {
        const auto read = parse_float_text(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, value) << text;
    }
    // Separators are refused here, unlike in the StringOrFloat reader, which accepts "1,234.5".
    for (const std::string_view text : {"", ".", "-", "1.2.3", "1,5", " 1", "1-"}) {
        EXPECT_FALSE(parse_float_text(text).has_value()) << text;
    }
}

TEST(StringOrFloatOpt, AbsentForms) {
    // Commas go before the text is compared, so ",,," counts as empty and "UN,KNOWN" as UNKNOWN.
    // The word is matched by case: "unknown" below is an error.
    for (const char* none : {"null", R"("")", R"(",,,")", R"("UNKNOWN")", R"("UN,KNOWN")"}) {
        const auto r = read(deserialize_string_or_float_opt, none);
        ASSERT_TRUE(r.has_value()) << none;
        EXPECT_FALSE(r->has_value()) << none;
    }
    // The arrow reaches the optional inside the expected result, and value() throws if that
    // optional is empty.
    EXPECT_EQ(read(deserialize_string_or_float_opt, R"("INF")")->value(), inf);
    EXPECT_EQ(read(deserialize_string_or_float_opt, R"("2,000")")->value(), 2000.0);
    EXPECT_EQ(read(deserialize_string_or_float_opt, "1.5")->value(), 1.5);
    EXPECT_EQ(read(deserialize_string_or_float_opt, R"("unknown")").error(), "error while parsing a float");
    EXPECT_EQ(read(deserialize_string_or_float_opt, "false").error(),
              "data did not match any variant of untagged enum StringOrFloatOpt");
}

TEST(StringOrU64, IntegersOnly) {
    // An unsigned integer has no infinity, so INF stands for the largest value. Only this spelling
    // works; "inf" is refused below.
    EXPECT_EQ(*read(deserialize_string_or_u64, R"("INF")"), 18446744073709551615ULL);
    EXPECT_EQ(*read(deserialize_string_or_u64, "42"), 42U);
    EXPECT_EQ(*read(deserialize_string_or_u64, R"("42")"), 42U);
    EXPECT_EQ(*read(deserialize_string_or_u64, R"("+42")"), 42U);
    EXPECT_EQ(*read(deserialize_string_or_u64, "18446744073709551615"), 18446744073709551615ULL);
    struct Case {
        const char* json;
        const char* error;
    };
    // Unlike the float reader, this one does not remove commas. A bare 42.0 is refused although
    // its value is whole, and the texts for a bad digit, an empty string and an overflow differ.
    const Case bad[] = {
        {"42.0", "data did not match any variant of untagged enum StringOrU64"},
        {"-1", "data did not match any variant of untagged enum StringOrU64"},
        {"null", "data did not match any variant of untagged enum StringOrU64"},
        {R"("1,000")", "invalid digit found in string"},
        {R"("-1")", "invalid digit found in string"},
        {R"("+")", "invalid digit found in string"},
        {R"("inf")", "invalid digit found in string"},
        {R"("")", "cannot parse integer from empty string"},
        {R"("18446744073709551616")", "number too large to fit in target type"},
    };
    for (const auto& c : bad) EXPECT_EQ(read(deserialize_string_or_u64, c.json).error(), c.error) << c.json;

    for (const char* none : {"null", R"("")", R"("UNKNOWN")"}) {
        EXPECT_FALSE(read(deserialize_string_or_u64_opt, none)->has_value()) << none;
    }
    EXPECT_EQ(read(deserialize_string_or_u64_opt, R"("INF")")->value(), 18446744073709551615ULL);
    EXPECT_EQ(read(deserialize_string_or_u64_opt, R"("abc")").error(), "invalid digit found in string");
    EXPECT_EQ(read(deserialize_string_or_u64_opt, "1.5").error(),
              "data did not match any variant of untagged enum StringOrU64Opt");
}

TEST(StringOrI64, SignedRange) {
    // INF maps to the largest value of the target type, here 2^63 - 1 and not the unsigned
    // maximum.
    EXPECT_EQ(*read(deserialize_string_or_i64, R"("INF")"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(*read(deserialize_string_or_i64, R"("-5")"), -5);
    EXPECT_EQ(*read(deserialize_string_or_i64, "-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(*read(deserialize_string_or_i64, R"("-9223372036854775808")"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(read(deserialize_string_or_i64, R"("-9223372036854775809")").error(),
              "number too small to fit in target type");
    EXPECT_EQ(read(deserialize_string_or_i64, R"("9223372036854775808")").error(),
              "number too large to fit in target type");
    // The same number as a string reports an overflow; as a bare number it simply fits no variant.
    EXPECT_EQ(read(deserialize_string_or_i64, "9223372036854775808").error(),
              "data did not match any variant of untagged enum StringOrI64");
}

TEST(StringOrBool, ExactWords) {
    EXPECT_TRUE(*read(deserialize_string_or_bool, "true"));
    EXPECT_TRUE(*read(deserialize_string_or_bool, R"("true")"));
    EXPECT_FALSE(*read(deserialize_string_or_bool, R"("false")"));
    // The words are matched by case, and the numbers 1 and 0 are not taken as booleans.
    EXPECT_EQ(read(deserialize_string_or_bool, R"("True")").error(), "provided string was not `true` or `false`");
    EXPECT_EQ(read(deserialize_string_or_bool, "1").error(),
              "data did not match any variant of untagged enum StringOrBool");
}

// This family is strict: the value must be a JSON string, commas are not removed, and a bare
// number is refused with an error that names the type found.
TEST(FromStr, StringRequired) {
    EXPECT_EQ(*read(deserialize_from_str<double>, R"("1.5")"), 1.5);
    EXPECT_EQ(*read(deserialize_from_str<std::uint64_t>, R"("7")"), 7U);
    EXPECT_EQ(*read(deserialize_from_str<std::int64_t>, R"("-7")"), -7);
    EXPECT_TRUE(*read(deserialize_from_str<bool>, R"("true")"));
    EXPECT_EQ(read(deserialize_from_str<double>, R"("")").error(), "cannot parse float from empty string");
    EXPECT_EQ(read(deserialize_from_str<double>, R"("1,5")").error(), "invalid float literal");
    EXPECT_EQ(read(deserialize_from_str<double>, R"(" 1.5")").error(), "invalid float literal");
    EXPECT_EQ(read(deserialize_from_str<double>, "1.5").error(),
              "invalid type: floating point `1.5`, expected a string");

    // Empty text is the one input that turns from an error into an absent value in the optional
    // form; "x" still fails.
    EXPECT_FALSE(read(deserialize_optional_from_str<double>, R"("")")->has_value());
    EXPECT_EQ(read(deserialize_optional_from_str<double>, R"("0.25")")->value(), 0.25);
    EXPECT_EQ(read(deserialize_optional_from_str<std::uint64_t>, R"("9")")->value(), 9U);
    EXPECT_EQ(read(deserialize_optional_from_str<std::string>, R"("abc")")->value(), "abc");
    EXPECT_EQ(read(deserialize_optional_from_str<double>, "5").error(), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(read(deserialize_optional_from_str<std::uint64_t>, R"("x")").error(), "invalid digit found in string");
}

// Sample record whose fields each use a different codec; its JSON mapping follows in the Describe
// specialization.
struct Ticker {
    double price = 0;
    std::optional<double> limit;
    std::uint64_t count = 0;
    std::optional<std::uint64_t> volume;
    bool active = false;
};

}  // namespace
}  // namespace lenient_number_test
}  // namespace zq_core::utils

// A specialization has to be declared in a namespace that encloses the template, so the test
// namespaces are closed first and reopened afterwards. It must also come before the first from_str
// or to_string on Ticker, which would otherwise instantiate the template without it.
template <>
struct platform::json::Describe<zq_core::utils::lenient_number_test::Ticker> {
    using T = zq_core::utils::lenient_number_test::Ticker;
    // ReadWrite pairs a codec for reading with another for writing: price accepts a number or a
    // string with commas and is written as a quoted string. A field with a single codec uses it in
    // both directions.
    static constexpr auto description = json::record<T>(
        "Ticker",
        json::field(&T::price, "price")
            .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsString>>(),
        json::field(&T::limit, "limit").with<zq_core::utils::StringOrFloatOpt>(),
        json::field(&T::count, "count").with<zq_core::utils::AsString>(),
        json::field(&T::volume, "volume")
            .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrU64Opt, zq_core::utils::OptionAsString>>(),
        json::field(&T::active, "active").with<zq_core::utils::StringOrBool>());
};

namespace zq_core::utils {
namespace lenient_number_test {
namespace {

TEST(LenientCodecs, InRecordDescriptions) {
    // The input mixes the forms on purpose: a string with a separator, an empty string for none, a
    // bare number, INF and a quoted boolean.
    const auto ticker =
        json::from_str<Ticker>(R"({"price":"1,000.5","limit":"","count":3,"volume":"INF","active":"true"})");
    ASSERT_TRUE(ticker.has_value()) << ticker.error().display();
    EXPECT_EQ(ticker->price, 1000.5);
    EXPECT_FALSE(ticker->limit.has_value());
    EXPECT_EQ(ticker->count, 3U);
    EXPECT_EQ(ticker->volume, 18446744073709551615ULL);
    EXPECT_TRUE(ticker->active);
    // Writing does not restore the input: the separator is gone, the empty limit becomes null, the
    // bare count is quoted and the quoted boolean becomes bare.
    EXPECT_EQ(json::to_string(*ticker),
              R"({"price":"1000.5","limit":null,"count":"3","volume":"18446744073709551615","active":true})");

    const auto bad = json::from_str<Ticker>(R"({"price":"x","limit":null,"count":1,"volume":null,"active":true})");
    ASSERT_FALSE(bad.has_value());
    // Column 12 is the closing quote of "x": the brace is column 1, the key takes 2 to 8, the
    // colon is 9 and the value 10 to 12.
    EXPECT_EQ(bad.error().display(), "error while parsing a float at line 1 column 12");
}

TEST(SerializeAsString, NumberTexts) {
    auto text = [](auto value) {
        std::string out;
        // The output writes into the string it is given, so the string is declared first and
        // outlives it.
        json::Output o(out);
        serialize_as_string(o, value);
        return out;
    };
    EXPECT_EQ(text(0.00012), R"("0.00012")");
    EXPECT_EQ(text(100.0), R"("100")");
    EXPECT_EQ(text(0.1), R"("0.1")");
    // Doubles are written without an exponent however small or large they are, so 1e-7 and 1e21
    // are spelled out in full.
    EXPECT_EQ(text(1e-7), R"("0.0000001")");
    EXPECT_EQ(text(1e21), R"("1000000000000000000000")");
    EXPECT_EQ(text(-0.0), R"("-0")");
    // JSON has no literal for NaN or infinity, but as strings they can be written.
    EXPECT_EQ(text(std::numeric_limits<double>::quiet_NaN()), R"("NaN")");
    EXPECT_EQ(text(-inf), R"("-inf")");
    EXPECT_EQ(text(std::uint64_t{18446744073709551615ULL}), R"("18446744073709551615")");
    EXPECT_EQ(text(std::int64_t{-5}), R"("-5")");

    std::string out;
    json::Output o(out);
    // One output serves all three calls, so the commas between the elements are checked as well.
    // An absent value is written as a bare null, not as a quoted word.
    o.begin_array();
    serialize_option_as_string(o, std::optional<double>());
    serialize_option_as_string(o, std::optional<double>(2.5));
    serialize_option_as_string(o, std::optional<std::uint64_t>(7));
    o.end_array();
    EXPECT_EQ(out, R"([null,"2.5","7"])");
}

}  // namespace
}  // namespace lenient_number_test
}  // namespace zq_core::utils
