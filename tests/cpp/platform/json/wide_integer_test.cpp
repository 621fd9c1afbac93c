#include "platform/json/wide_integer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace wide_integer_test {
namespace {

namespace json = platform::json;

struct Stamp {
    json::u128 at = 0;
    double as_float = 0;
};

}  // namespace
}  // namespace wide_integer_test

template <>
struct platform::json::Describe<wide_integer_test::Stamp> {
    static constexpr auto description =
        json::record<wide_integer_test::Stamp>("Stamp", json::field(&wide_integer_test::Stamp::at, "at"),
                                               json::field(&wide_integer_test::Stamp::as_float, "as_float"));
};

namespace wide_integer_test {
namespace {

TEST(JsonWideInteger, ReadsExactlyAndWritesItsDigitsTable) {
    struct Case {
        std::string literal;
        std::optional<std::string> error;  // none: reads, and is written back digit for digit
    };
    const std::vector<Case> cases = {
        {"0", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"340282366920938463463374607431768211455", std::nullopt},
        {"340282366920938463463374607431768211456", "number out of range at line 1 column 45"},
        {"-1", "number out of range at line 1 column 8"},
        {"-18446744073709551617", "number out of range at line 1 column 27"},
        {"1.5", "invalid type: floating point `1.5`, expected u128 at line 1 column 9"},
        {"\"5\"", "invalid type: string \"5\", expected u128 at line 1 column 9"},
    };
    for (const auto& c : cases) {
        // The same literal in a float field reads as its nearest double, as before.
        const std::string text = R"({"at":)" + c.literal + R"(,"as_float":)" +
                                 (c.literal.front() == '"' ? std::string("0") : c.literal) + "}";
        auto read = json::from_str<Stamp>(text);
        if (c.error) {
            ASSERT_FALSE(read) << c.literal;
            EXPECT_EQ(read.error().display(), *c.error);
            continue;
        }
        ASSERT_TRUE(read) << c.literal << ": " << read.error().display();
        EXPECT_EQ(json::u128_text(read->at), c.literal);
        EXPECT_EQ(read->as_float, std::stod(c.literal));
        EXPECT_EQ(json::to_string(*read).substr(0, 6 + c.literal.size()), R"({"at":)" + c.literal);
        EXPECT_EQ(platform::text::debug(read->at), c.literal);
    }
}

}  // namespace
}  // namespace wide_integer_test
