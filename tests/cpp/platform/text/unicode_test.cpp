#include <gtest/gtest.h>

#include <string>

#include "platform/text/unicode.h"

namespace platform::text {
namespace unicode_test {
namespace {

TEST(Unicode, BlankTextShowsNothing) {
    struct Case {
        std::string text;
        bool blank;
    };
    const Case cases[] = {
        {"", true},
        {" \t\r\n\v\f", true},
        {"\xC2\xA0", true},                              // U+00A0 no-break space
        {"\xE3\x80\x80", true},                          // U+3000 ideographic space
        {"\xE2\x80\x83\xE2\x80\x83", true},              // U+2003 em spaces
        {"\xC2\x85\xE2\x80\xA8\xE2\x80\xA9", true},      // NEL, line and paragraph separators
        {std::string("\0\x1F\x7F", 3), true},            // control characters
        {"\xE2\x80\x8B\xEF\xBB\xBF\xE2\x81\xA0", true},  // zero-width space, byte-order mark, word joiner
        {"\xE3\x85\xA4\xEF\xB8\x8F", true},              // Hangul filler, variation selector 16
        {"\xF3\xA0\x80\xA0", true},                      // U+E0020 tag space
        {"a", false},
        {"\xC2\xA0x\xC2\xA0", false},
        {"\xD8\x80", false},       // U+0600 Arabic number sign: a format character that shows
        {"\xE2\x80\x8Bz", false},  // a letter behind a zero-width space
        {"\xFF", false},           // not UTF-8: something
        {" \xE2\x80", false},      // cut short inside a sequence
    };
    for (const Case& c : cases) EXPECT_EQ(is_blank(c.text), c.blank) << '"' << c.text << '"';
}

}  // namespace
}  // namespace unicode_test
}  // namespace platform::text
