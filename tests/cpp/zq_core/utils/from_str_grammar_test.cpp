// The readers of numbers written as JSON strings (Bybit's order stream records): what each accepts and refuses.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace zq_core::utils {
namespace from_str_grammar_test {
namespace {

namespace json = platform::json;

// Reads one JSON document as a T written in a string. The parsed document is destroyed on return,
// so T has to own its value, as the number types used here do.
template <class T>
json::Expected<T> read_from(std::string_view document) {
    auto parsed = json::parse(document);
    // A parse error comes back the same way as a refusal by the reader, so the refused texts below
    // have to be valid JSON to test the reader itself.
    if (!parsed) return std::unexpected(parsed.error());
    return deserialize_from_str<T>(parsed->root());
}

template <class T>
json::Expected<std::optional<T>> read_optional_from(std::string_view document) {
    auto parsed = json::parse(document);
    if (!parsed) return std::unexpected(parsed.error());
    return deserialize_optional_from_str<T>(parsed->root());
}

TEST(FromStrGrammar, FloatGrammar) {
    // The raw strings include the JSON quotes: R"("0.5")" is a string document and is read, while
    // a bare 0.5 is a JSON number and is refused.
    const std::vector<std::pair<const char*, double>> accepted{
        {R"("0.5")", 0.5},  {R"("+1.5")", 1.5},  {R"(".5")", 0.5},   {R"("5.")", 5},
        {R"("1e3")", 1000}, {R"("1E+3")", 1000}, {R"("1e-400")", 0}, {R"("72.5")", 72.5}};
    for (const auto& [text, value] : accepted) {
        auto read = read_from<double>(text);
        ASSERT_TRUE(read) << text << ": " << read.error().display();
        EXPECT_EQ(*read, value) << text;
    }
    // -0.0 equals 0.0, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(*read_from<double>(R"("-0")")));
    EXPECT_EQ(*read_from<double>(R"("inf")"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(*read_from<double>(R"("-Infinity")"), -std::numeric_limits<double>::infinity());
    // A magnitude beyond double becomes infinity instead of an error, just as 1e-400 becomes zero.
    EXPECT_EQ(*read_from<double>(R"("1e400")"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*read_from<double>(R"("NaN")")));

    for (const char* text : {R"("1,000")", R"("0x10")", R"("1_000")", R"("e5")", R"(".")", R"("+")", R"(" 1")",
                             R"("1 ")", R"("")", "0.5", "null", "true", "[]"}) {
        EXPECT_FALSE(read_from<double>(text)) << text;
    }
}

TEST(FromStrGrammar, UnsignedGrammar) {
    const std::vector<std::pair<const char*, std::uint64_t>> accepted{
        {R"("42")", 42}, {R"("+5")", 5}, {R"("007")", 7}, {R"("18446744073709551615")", 18446744073709551615ULL}};
    for (const auto& [text, value] : accepted) {
        auto read = read_from<std::uint64_t>(text);
        ASSERT_TRUE(read) << text << ": " << read.error().display();
        EXPECT_EQ(*read, value) << text;
    }
    // The first text is 2^64, one past the largest value. A minus is refused even before zero,
    // though a plus and leading zeros are accepted.
    for (const char* text :
         {R"("18446744073709551616")", R"("-1")", R"("-0")", R"("1.0")", R"("1e3")", R"(" 1")", R"("")", "7", "null"}) {
        EXPECT_FALSE(read_from<std::uint64_t>(text)) << text;
    }
}

TEST(FromStrGrammar, OptionalFormsReadOnlyTheEmptyTextAsNone) {
    // The star unwraps the expected result; what is compared is the optional inside it.
    EXPECT_EQ(*read_optional_from<double>(R"("")"), std::nullopt);
    EXPECT_EQ(*read_optional_from<std::uint64_t>(R"("")"), std::nullopt);
    EXPECT_EQ(*read_optional_from<double>(R"("0")"), std::optional<double>(0));
    EXPECT_EQ(*read_optional_from<std::uint64_t>(R"("1")"), std::optional<std::uint64_t>(1));
    // A blank is not the empty text, and a JSON null does not count as none either.
    for (const char* text : {R"(" ")", "null", "0.5"}) {
        EXPECT_FALSE(read_optional_from<double>(text)) << text;
        EXPECT_FALSE(read_optional_from<std::uint64_t>(text)) << text;
    }
}

}  // namespace
}  // namespace from_str_grammar_test
}  // namespace zq_core::utils
