/*
 * Checks how enumerations, variants and standard types are read from JSON and written back,
 * comparing the exact output and error texts. The local types are declared inside an unnamed
 * namespace, then given Describe specialisations in platform::json, then used by the tests, which
 * is why the namespaces close and reopen around each group. That order matters: an explicit
 * specialisation has to come before the first from_str or to_string that would instantiate the
 * template for its type. Side, Kind and Limit come with their descriptions from example_records.h.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "example_records.h"
#include "platform/text/debug.h"

namespace platform::json::testing {
namespace enum_variant_value_test {
namespace {

enum class Three { A, B, C };
// A single variant, because the error wording depends on the count: one gives "expected `Only`",
// two give "expected `Buy` or `Sell`", three give "expected one of" and a list.
enum class One { Only };

}  // namespace
}  // namespace enum_variant_value_test
}  // namespace platform::json::testing

namespace platform::json {
template <>
struct Describe<testing::enum_variant_value_test::Three> {
    // B is written as "bee" but read from both "bee" and "B", while its debug text stays "B", so
    // the tests can tell the three uses of a name apart.
    static constexpr auto description = enumeration<testing::enum_variant_value_test::Three>(
        "Three", variant(testing::enum_variant_value_test::Three::A, "A"),
        variant(testing::enum_variant_value_test::Three::B, "B").writes("bee").reads("bee", "B"),
        variant(testing::enum_variant_value_test::Three::C, "C"));
};
template <>
struct Describe<testing::enum_variant_value_test::One> {
    static constexpr auto description = enumeration<testing::enum_variant_value_test::One>(
        "One", variant(testing::enum_variant_value_test::One::Only, "Only"));
};
}  // namespace platform::json

namespace platform::json::testing {
namespace enum_variant_value_test {
namespace {

TEST(JsonEnumeration, ReadsAcceptedFormsAndNamesWrittenFormsOnFailure) {
    EXPECT_EQ(from_str<Three>(R"("B")").value(), Three::B);
    // A variant without content may also come as an object whose one key is the variant and whose
    // value is null; the {"Buy":1} case below shows that other content is refused.
    EXPECT_EQ(from_str<Three>(R"({"bee":null})").value(), Three::B);
    EXPECT_EQ(to_string(Three::B), R"("bee")");
    EXPECT_EQ(text::debug(Three::B), "B");

    // Matching is case-sensitive, and the list of expected names shows B as `bee`, the form that
    // is written. Column 3 is the closing quote of the three-character text.
    EXPECT_EQ(from_str<Three>(R"("b")").error().display(),
              "unknown variant `b`, expected one of `A`, `bee`, `C` at line 1 column 3");
    EXPECT_EQ(from_str<One>(R"("x")").error().message(), "unknown variant `x`, expected `Only`");
    EXPECT_EQ(from_str<Side>(R"(" Buy")").error().message(), "unknown variant ` Buy`, expected `Buy` or `Sell`");
    EXPECT_EQ(from_str<Side>("3").error().display(), "expected value at line 1 column 1");
    EXPECT_EQ(from_str<Side>(R"({"Buy":1})").error().message(), "invalid type: integer `1`, expected unit");
    // Takes the bare text without JSON quotes.
    EXPECT_EQ(enum_from_text<Side>("sell").value(), Side::Sell);
}

TEST(JsonVariant, ExternallyTaggedUnitRecordAndNewtype) {
    EXPECT_TRUE(std::holds_alternative<Unit>(from_str<Kind>(R"("Unit")").value()));
    auto limit = from_str<Kind>(R"({"Limit":{"price":2.5}})");
    // GoogleTest evaluates the streamed message only when the check fails, so error() is not
    // called on a successful result.
    ASSERT_TRUE(limit) << limit.error().display();
    EXPECT_EQ(std::get<Limit>(*limit).price, 2.5);
    EXPECT_EQ(std::get<std::string>(from_str<Kind>(R"({"Named":"x"})").value()), "x");

    EXPECT_EQ(to_string(Kind{Unit{}}), R"("Unit")");
    EXPECT_EQ(to_string(Kind{Limit{1.5}}), R"({"Limit":{"price":1.5}})");
    EXPECT_EQ(text::debug(Kind{Limit{1.5}}), "Limit { price: 1.5 }");
    EXPECT_EQ(text::debug(Kind{std::string("x")}), "Named(\"x\")");

    // A bare string is the form of an alternative without content, so it names Limit correctly but
    // still fails for want of the record.
    EXPECT_EQ(from_str<Kind>(R"("Limit")").error().message(),
              "invalid type: unit variant, expected struct variant Kind::Limit");
    // An array is judged by its element count here: Limit has one field and [] has none.
    EXPECT_EQ(from_str<Kind>(R"({"Limit":[]})").error().message(),
              "invalid length 0, expected struct variant Kind::Limit with 1 element");
    EXPECT_EQ(from_str<Kind>(R"("Other")").error().message(),
              "unknown variant `Other`, expected one of `Unit`, `Limit`, `Named`");
}

using Loose = std::variant<std::string, double>;
using Tagged = std::variant<Unit, Limit>;

}  // namespace
}  // namespace enum_variant_value_test
}  // namespace platform::json::testing

namespace platform::json {
template <>
struct Describe<testing::enum_variant_value_test::Loose> {
    // Order decides the result, since nothing in the JSON names the alternative. The text "1" is
    // taken by String even though it looks like a number; a plain 1 is no string and goes on to
    // Float.
    static constexpr auto description = variants<testing::enum_variant_value_test::Loose>(
        "StringOrFloat", Tagging::untagged(), alternative<std::string>("String"), alternative<double>("Float"));
};
template <>
struct Describe<testing::enum_variant_value_test::Tagged> {
    static constexpr auto description = variants<testing::enum_variant_value_test::Tagged>(
        "Tagged", Tagging::internal("type"), alternative<testing::Unit>("Unit"), alternative<testing::Limit>("Limit"));
};
}  // namespace platform::json

namespace platform::json::testing {
namespace enum_variant_value_test {
namespace {

TEST(JsonVariant, UntaggedTriesAlternativesInOrder) {
    EXPECT_EQ(std::get<std::string>(from_str<Loose>(R"("1")").value()), "1");
    EXPECT_EQ(std::get<double>(from_str<Loose>("1").value()), 1.0);
    auto none = from_str<Loose>("null");
    ASSERT_FALSE(none);
    // The message names the enum as a whole and carries no line or column.
    EXPECT_EQ(none.error().display(), "data did not match any variant of untagged enum StringOrFloat");
    EXPECT_EQ(to_string(Loose{2.5}), "2.5");
}

TEST(JsonVariant, InternallyTagged) {
    // The tag comes after price, so reading must not depend on it being the first member; writing
    // does put it first.
    auto limit = from_str<Tagged>(R"({"price":3,"type":"Limit"})");
    ASSERT_TRUE(limit) << limit.error().display();
    EXPECT_EQ(std::get<Limit>(*limit).price, 3.0);
    EXPECT_TRUE(std::holds_alternative<Unit>(from_str<Tagged>(R"({"type":"Unit"})").value()));
    EXPECT_EQ(to_string(Tagged{Limit{3}}), R"({"type":"Limit","price":3.0})");
    EXPECT_EQ(from_str<Tagged>(R"({"price":3})").error().message(), "missing field `type`");
}

TEST(JsonStandardTypes, IntegersMapsTuplesAndEntries) {
    EXPECT_EQ(from_str<std::uint64_t>("18446744073709551615").value(), 18446744073709551615ull);
    EXPECT_EQ(from_str<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
    // One more than the largest int64_t. It still fits in 64 unsigned bits, so the error can quote
    // it exactly.
    EXPECT_EQ(from_str<std::int64_t>("9223372036854775808").error().message(),
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(from_str<std::uint8_t>("256").error().display(),
              "invalid value: integer `256`, expected u8 at line 1 column 3");
    EXPECT_EQ(from_str<double>(R"("abc")").error().display(),
              "invalid type: string \"abc\", expected f64 at line 1 column 5");
    // An exponent makes the literal a floating point number even when its value is whole, so 1e3
    // is refused for an integer.
    EXPECT_EQ(from_str<std::uint64_t>("1e3").error().message(), "invalid type: floating point `1000.0`, expected u64");
    EXPECT_EQ(from_str<bool>("[1]").error().display(), "invalid type: sequence, expected a boolean at line 1 column 0");

    // With the key "b" sent twice, a map keeps the last value, 3, whereas Entries keeps all three
    // members in the order sent.
    auto map = from_str<std::map<std::string, int>>(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("b"), 3);
    auto entries = from_str<Entries<int>>(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[2], (std::pair<std::string, int>("b", 3)));
    EXPECT_EQ(to_string(*entries), R"({"b":1,"a":2,"b":3})");

    auto pair = from_str<std::pair<std::string, double>>(R"(["x", 1])");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->second, 1.0);
    EXPECT_EQ((from_str<std::pair<int, int>>("[1]").error().message()), "invalid length 1, expected a tuple of size 2");
    // Column 7 is the closing quote of "x", the element that failed, not the start of the list.
    EXPECT_EQ(from_str<std::vector<int>>(R"([1, "x"])").error().display(),
              "invalid type: string \"x\", expected i32 at line 1 column 7");
}

TEST(JsonWrite, EscapesOnlyWhatMustBeEscapedAndFormsNumbers) {
    // Quote, backslash and control characters below 0x20 are escaped; the slash, the two UTF-8
    // bytes of é and 0x7f pass through as they are. The expected text ends in an ordinary literal
    // because a raw one can't express \x7f.
    EXPECT_EQ(to_string(std::string("a\"b\\c\n\t\x01\x1f/\xc3\xa9\x7f")), R"("a\"b\\c\n\t\u0001\u001f/é)"
                                                                          "\x7f\"");
    // Whole doubles keep ".0" and negative zero keeps its sign. NaN and infinity have no JSON form
    // and become null.
    EXPECT_EQ(to_string(std::vector<double>{1.0, 0.1, -0.0, 1e16, 1e-7, NAN, INFINITY}),
              "[1.0,0.1,-0.0,1e16,1e-7,null,null]");
    EXPECT_EQ(to_string(std::vector<std::int64_t>{INT64_MIN, 0}), "[-9223372036854775808,0]");
    EXPECT_EQ(to_string_pretty(std::map<std::string, std::vector<int>>{{"a", {1, 2}}, {"b", {}}}),
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": []\n}");
}

TEST(JsonFreeValue, SortsKeysKeepsNumberKindsAndPrintsDebugForm) {
    // The repeated "z" ends up as its last value, 2, and the keys come out as a, m, z whatever
    // order they were sent in.
    auto value = from_str<Value>(R"({"z":1,"a":[-1,1.5,"s",null,true],"m":{},"z":2})");
    ASSERT_TRUE(value);
    EXPECT_EQ(to_string(*value), R"({"a":[-1,1.5,"s",null,true],"m":{},"z":2})");
    EXPECT_EQ(text::debug(*value),
              "Object {\"a\": Array [Number(-1), Number(1.5), String(\"s\"), Null, Bool(true)], \"m\": Object {}, "
              "\"z\": Number(2)}");
}

}  // namespace
}  // namespace enum_variant_value_test
}  // namespace platform::json::testing
