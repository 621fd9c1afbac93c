// The private stream's number readers and enumeration names: what each accepts and what it refuses.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "bybit/de/from_str.h"
#include "bybit/ws/models/enums.h"
#include "platform/json/json.h"

namespace bybit {
namespace {

namespace json = platform::json;
using namespace bybit::ws::models;

// The document is parsed as JSON before the reader sees its root, so a failure of either step
// comes back through the same error.
template <class T>
json::Expected<T> read_from(std::string_view document) {
    auto parsed = json::parse(document);
    if (!parsed) return std::unexpected(parsed.error());
    return de::deserialize_from_str<T>(parsed->root());
}

// Two layers come back: the outer one tells whether the read failed, the inner optional whether
// the text was empty.
template <class T>
json::Expected<std::optional<T>> read_optional_from(std::string_view document) {
    auto parsed = json::parse(document);
    if (!parsed) return std::unexpected(parsed.error());
    return de::deserialize_optional_from_str<T>(parsed->root());
}

TEST(BybitNumberReaders, FloatGrammar) {
    // The inner quotes belong to the document: R"("0.5")" is a JSON string of three characters.
    // Exact comparison works because these values are exact in binary, and 1e-400, below the
    // smallest double, reads as 0 rather than failing.
    const std::vector<std::pair<const char*, double>> accepted{
        {R"("0.5")", 0.5},  {R"("+1.5")", 1.5},  {R"(".5")", 0.5},   {R"("5.")", 5},
        {R"("1e3")", 1000}, {R"("1E+3")", 1000}, {R"("1e-400")", 0}, {R"("72.5")", 72.5}};
    for (const auto& [text, value] : accepted) {
        auto read = read_from<double>(text);
        // The assertion leaves the test before `*read` could touch a missing value; the error text
        // is evaluated on failure alone.
        ASSERT_TRUE(read) << text << ": " << read.error().display();
        EXPECT_EQ(*read, value) << text;
    }
    // -0.0 compares equal to 0.0, so the sign bit is checked instead.
    EXPECT_TRUE(std::signbit(*read_from<double>(R"("-0")")));
    EXPECT_EQ(*read_from<double>(R"("inf")"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(*read_from<double>(R"("-Infinity")"), -std::numeric_limits<double>::infinity());
    // Beyond the largest double, about 1.8e308, the result is infinity, not a refusal.
    EXPECT_EQ(*read_from<double>(R"("1e400")"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*read_from<double>(R"("NaN")")));

    // The quoted texts break the grammar (separators, no digits, surrounding spaces, nothing at
    // all). The last four are valid JSON but not strings, so even the bare number 0.5 is refused.
    for (const char* text : {R"("1,000")", R"("0x10")", R"("1_000")", R"("e5")", R"(".")", R"("+")", R"(" 1")",
                             R"("1 ")", R"("")", "0.5", "null", "true", "[]"}) {
        EXPECT_FALSE(read_from<double>(text)) << text;
    }
}

TEST(BybitNumberReaders, UnsignedGrammar) {
    // The last entry is 2^64 - 1, the largest value the type holds.
    const std::vector<std::pair<const char*, std::uint64_t>> accepted{
        {R"("42")", 42}, {R"("+5")", 5}, {R"("007")", 7}, {R"("18446744073709551615")", 18446744073709551615ULL}};
    for (const auto& [text, value] : accepted) {
        auto read = read_from<std::uint64_t>(text);
        ASSERT_TRUE(read) << text << ": " << read.error().display();
        EXPECT_EQ(*read, value) << text;
    }
    // One past the maximum is refused instead of wrapping to 0. "-0", "1.0" and "1e3" name whole
    // values that would fit, yet their notation is refused.
    for (const char* text :
         {R"("18446744073709551616")", R"("-1")", R"("-0")", R"("1.0")", R"("1e3")", R"(" 1")", R"("")", "7", "null"}) {
        EXPECT_FALSE(read_from<std::uint64_t>(text)) << text;
    }
}

TEST(BybitNumberReaders, OptionalFormsReadOnlyTheEmptyTextAsNone) {
    EXPECT_EQ(*read_optional_from<double>(R"("")"), std::nullopt);
    EXPECT_EQ(*read_optional_from<std::uint64_t>(R"("")"), std::nullopt);
    // Zero must stay a value and not be taken for none.
    EXPECT_EQ(*read_optional_from<double>(R"("0")"), std::optional<double>(0));
    EXPECT_EQ(*read_optional_from<std::uint64_t>(R"("1")"), std::optional<std::uint64_t>(1));
    // A single space is not the empty text, and JSON null is an error here, not none.
    for (const char* text : {R"(" ")", "null", "0.5"}) {
        EXPECT_FALSE(read_optional_from<double>(text)) << text;
        EXPECT_FALSE(read_optional_from<std::uint64_t>(text)) << text;
    }
}

// A failed assertion returns from this helper alone, so the calling test goes on to its next
// enumeration.
template <class E>
void expect_names(const std::vector<std::pair<const char*, E>>& accepted, const std::vector<const char*>& refused) {
    for (const auto& [text, value] : accepted) {
        auto read = json::from_str<E>(text);
        ASSERT_TRUE(read) << text << ": " << read.error().display();
        EXPECT_EQ(*read, value) << text;
    }
    for (const char* text : refused) EXPECT_FALSE(json::from_str<E>(text)) << text;
}

TEST(BybitStreamEnumerations, NamesCompareExactly) {
    expect_names<OrderSide>({{R"("Buy")", OrderSide::Buy}, {R"("Sell")", OrderSide::Sell}},
                            {R"("buy")", R"("BUY")", R"("Buy ")", R"("")", "0"});
    // UNKNOWN is a name like the others, not a fallback: "StopLimit" is refused, not mapped to it.
    expect_names<OrderType>(
        {{R"("Market")", OrderType::Market}, {R"("Limit")", OrderType::Limit}, {R"("UNKNOWN")", OrderType::UNKNOWN}},
        {R"("Unknown")", R"("unknown")", R"("StopLimit")"});
    // Both spellings of PartiallyFilledCancelled give one enumerator, but "Canceled" with one l is
    // refused.
    expect_names<OrderStatus>({{R"("Created")", OrderStatus::Created},
                               {R"("New")", OrderStatus::New},
                               {R"("Rejected")", OrderStatus::Rejected},
                               {R"("PartiallyFilled")", OrderStatus::PartiallyFilled},
                               {R"("PartiallyFilledCancelled")", OrderStatus::PartiallyFilledCancelled},
                               {R"("PartiallyFilledCanceled")", OrderStatus::PartiallyFilledCancelled},
                               {R"("Filled")", OrderStatus::Filled},
                               {R"("Cancelled")", OrderStatus::Cancelled},
                               {R"("Untriggered")", OrderStatus::Untriggered},
                               {R"("Triggered")", OrderStatus::Triggered},
                               {R"("Deactivated")", OrderStatus::Deactivated},
                               {R"("Active")", OrderStatus::Active}},
                              {R"("new")", R"("Canceled")", "null"});
    expect_names<TimeInForce>({{R"("GTC")", TimeInForce::GTC},
                               {R"("IOC")", TimeInForce::IOC},
                               {R"("FOK")", TimeInForce::FOK},
                               {R"("PostOnly")", TimeInForce::PostOnly}},
                              {R"("GoodTillCancel")", R"("gtc")"});
}

}  // namespace
}  // namespace bybit
