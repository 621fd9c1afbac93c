/*
 * Checks parse from three sides: what a valid text yields, how exactly doubles are converted, and
 * which message and position an invalid text gives. A successful parse returns a document whose
 * root is walked through ValueRef handles by iteration, key or index. The syntax table feeds one
 * parameterised test, so a new fault needs only another SyntaxCase.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/value.h"

namespace platform::json {
namespace parse_test {
namespace {

TEST(JsonParse, KeepsMemberOrderDuplicatesAndNumberKinds) {
    auto doc = parse(R"( {"b": 1, "a": -2, "b": 18446744073709551615, "f": 1.5, "g": 1e2, "big": 18446744073709551616,
                        "s": "x\"\u00e9", "n": null, "t": true, "arr": [[], {}, "z"]} )");
    ASSERT_TRUE(doc) << doc.error().display();
    ValueRef root = doc->root();
    ASSERT_TRUE(root.is_object());
    // Both "b" members count, as the parser drops no duplicates.
    ASSERT_EQ(root.size(), 10u);
    std::vector<std::string_view> keys;
    for (ValueRef m : root) keys.push_back(m.key());
    EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "b", "f", "g", "big", "s", "n", "t", "arr"}));

    EXPECT_FALSE(root.at(0).valid());  // not an array
    // The two "b" members share a key, so they are told apart by walking the object in order
    // rather than by find.
    auto it = root.begin();
    EXPECT_EQ((*it).kind(), Kind::uint64);  // non-negative integers are unsigned
    EXPECT_EQ((*it).as_uint64(), 1u);
    ++it;
    EXPECT_EQ((*it).kind(), Kind::int64);
    EXPECT_EQ((*it).as_int64(), -2);
    ++it;
    EXPECT_EQ((*it).as_uint64(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(root.find("f").kind(), Kind::float64);
    EXPECT_EQ(root.find("g").kind(), Kind::float64);
    EXPECT_EQ(root.find("g").as_double(), 100.0);
    // This is 2^64, one more than the largest uint64_t, so it falls back to a double. As a power
    // of two it is still held exactly.
    EXPECT_EQ(root.find("big").kind(), Kind::float64);
    EXPECT_EQ(root.find("big").as_double(), 18446744073709551616.0);
    EXPECT_EQ(root.find("s").as_string(), "x\"\xc3\xa9");
    EXPECT_TRUE(root.find("n").is_null());
    EXPECT_TRUE(root.find("t").as_bool());
    ValueRef arr = root.find("arr");
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_TRUE(arr.at(0).is_array());
    EXPECT_TRUE(arr.at(1).is_object());
    EXPECT_EQ(arr.at(2).as_string(), "z");
    // The literal is the number's text as sent, which the value 100.0 alone could not give back.
    EXPECT_EQ(doc->literal(root.find("g")), "1e2");
}

TEST(JsonParse, DoublesAreNearestToTheirLiteral) {
    // The literals sit at the edges of the format. 9007199254740993 is 2^53 + 1, halfway between
    // two doubles, so it tests the rounding of ties; 5e-324 gives the smallest subnormal. 1e-400
    // is too small to represent yet must parse, unlike 1e400 in the syntax table, which is out of
    // range.
    for (const char* text : {"0.1", "2.2250738585072014e-308", "1.7976931348623157e308", "9007199254740993.0",
                             "0.30000000000000004", "123456789012345678901234567890", "5e-324", "1e-400"}) {
        auto doc = parse(text);
        ASSERT_TRUE(doc) << text;
        // Compares for exact equality on purpose: a result one unit off in the last place must
        // fail.
        EXPECT_EQ(doc->root().as_double(), std::strtod(text, nullptr)) << text;
    }
}

struct SyntaxCase {
    const char* text;
    const char* display;
};

class JsonSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntax, NamesTheFaultAndItsPosition) {
    auto doc = parse(GetParam().text);
    ASSERT_FALSE(doc) << GetParam().text;
    EXPECT_EQ(doc.error().display(), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonSyntax,
    ::testing::Values(SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
                      SyntaxCase{"   ", "EOF while parsing a value at line 1 column 3"},
                      SyntaxCase{"1 2", "trailing characters at line 1 column 3"},
                      SyntaxCase{"{\"a\":1}x", "trailing characters at line 1 column 8"},
                      SyntaxCase{"[1,", "EOF while parsing a value at line 1 column 3"},
                      SyntaxCase{"[1", "EOF while parsing a list at line 1 column 2"},
                      SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                      SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
                      SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
                      SyntaxCase{"{", "EOF while parsing an object at line 1 column 1"},
                      SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                      SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
                      SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
                      SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
                      SyntaxCase{"\"a\\x\"", "invalid escape at line 1 column 4"},
                      SyntaxCase{"\"a\nb\"",
                                 "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
                      SyntaxCase{"x", "expected value at line 1 column 1"},
                      SyntaxCase{"[1,\n  x]", "expected value at line 2 column 3"},
                      SyntaxCase{"tru", "EOF while parsing a value at line 1 column 3"},
                      SyntaxCase{"trux", "expected ident at line 1 column 4"},
                      SyntaxCase{"01", "invalid number at line 1 column 2"},
                      SyntaxCase{"-", "invalid number at line 1 column 1"},
                      SyntaxCase{"1e400", "number out of range at line 1 column 5"},
                      SyntaxCase{"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"}));

TEST(JsonParse, DepthLimit) {
    // 127 nested arrays are the deepest that parse. With 128 the error comes at the 128th opening
    // bracket, before any closing one is read, hence column 128.
    std::string deep(127, '[');
    deep.append(127, ']');
    EXPECT_TRUE(parse(deep));
    std::string deeper(128, '[');
    deeper.append(128, ']');
    auto doc = parse(deeper);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().display(), "recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace parse_test
}  // namespace platform::json
