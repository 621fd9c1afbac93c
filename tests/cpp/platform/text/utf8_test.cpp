/*
 * Checks how broken UTF-8 is located and how it is replaced. validate_utf8 gives either nothing or
 * the place and length of the first fault, and lossy_utf8 puts U+FFFD where such a fault stands.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text/debug.h"
#include "platform/text/utf8.h"

namespace platform::text {
namespace utf8_test {
namespace {

TEST(Utf8, ValidationReportsWhereAndHowDecodingFailed) {
    struct Case {
        std::string bytes;
        // Empty for valid text. Otherwise the first number counts the valid bytes before the fault
        // and the second the bytes at fault, which is empty when the text ends inside a sequence:
        // "\xE2\x82" alone gives {0, nullopt}, but "ab\xE2\x82x" gives {2, 2}.
        std::optional<Utf8Error> error;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
        {"\xEF\xBB\xBFwith bom", std::nullopt},
        {"fo\xFF", Utf8Error{2, 1}},
        {"\xE2\x82", Utf8Error{0, std::nullopt}},
        {"ab\xE2\x82x", Utf8Error{2, 2}},
        {"\xC0\x80", Utf8Error{0, 1}},          // overlong
        {"\xED\xA0\x80", Utf8Error{0, 1}},      // surrogate
        {"\xF4\x90\x80\x80", Utf8Error{0, 1}},  // above U+10FFFF
        {"\xF0\x9F\x98x", Utf8Error{0, 3}},
        {"\x80", Utf8Error{0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validate_utf8(c.bytes), c.error) << platform::text::debug(std::string_view(c.bytes));
    }
    EXPECT_EQ((Utf8Error{2, 1}).debug(), "Utf8Error { valid_up_to: 2, error_len: Some(1) }");
    EXPECT_EQ((Utf8Error{0, std::nullopt}).debug(), "Utf8Error { valid_up_to: 0, error_len: None }");
}

TEST(Utf8, LossyTextReplacesEachInvalidSequenceOnce) {
    EXPECT_EQ(lossy_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFFb"
    // would be read as one escape.
    EXPECT_EQ(lossy_utf8("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(lossy_utf8("a\xE2\x82x"), "a\xEF\xBF\xBDx");  // a broken three-byte sequence is one character
    EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");      // truncated at the end
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));             // U+FFFD itself is valid
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}

}  // namespace
}  // namespace utf8_test
}  // namespace platform::text
