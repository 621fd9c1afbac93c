#pragma once

// Character classes the text forms need.

#include <string_view>

namespace platform::text {

// Whether the debug form of text shows this character as a \u{..} escape rather than as itself: ASCII
// control characters and DEL, and non-ASCII characters that are not printable or are combining marks.
// The blank and the other printable ASCII characters are never escaped by this rule.
bool needs_unicode_escape(char32_t c) noexcept;

// Whether UTF-8 text shows nothing: it is empty, or holds only white space, control characters and characters that
// are invisible by default (Unicode's White_Space, Cc and Default_Ignorable_Code_Point: NBSP, the ideographic and em
// spaces, NEL, zero-width spaces and joiners, direction marks, the byte-order mark, fillers, variation selectors,
// tags). Bytes that are not UTF-8 are something.
bool is_blank(std::string_view text) noexcept;

}  // namespace platform::text
