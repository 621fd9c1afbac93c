#pragma once

// UTF-8 encoding and decoding of single characters, for the text forms that escape text.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct Utf8Decoded {
    char32_t code_point;
    std::size_t length;  // bytes consumed, at least 1 for non-empty input
};

// Decodes the character at the start of `text` (which must not be empty). An invalid or truncated sequence
// decodes as U+FFFD and consumes its longest valid prefix (at least one byte), as lossy UTF-8 readers do.
Utf8Decoded decode_utf8(std::string_view text) noexcept;

// Appends the UTF-8 encoding of a Unicode scalar value; anything else is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

}  // namespace platform::text
