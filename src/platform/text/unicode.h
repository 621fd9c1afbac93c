#pragma once

// Character classes the text forms need.

namespace platform::text {

// Whether the debug form of text shows this character as a \u{..} escape rather than as itself: ASCII
// control characters and DEL, and non-ASCII characters that are not printable or are combining marks.
// The blank and the other printable ASCII characters are never escaped by this rule.
bool needs_unicode_escape(char32_t c) noexcept;

}  // namespace platform::text
