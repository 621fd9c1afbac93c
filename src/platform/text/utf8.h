#pragma once

// UTF-8 decoding, validation and encoding: the one implementation every layer uses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct Utf8Decoded {
    char32_t code_point;
    std::size_t length;      // bytes consumed, at least 1 for non-empty input
    bool valid = true;       // false: an invalid or truncated sequence, decoded as U+FFFD
    bool truncated = false;  // the text ended inside an otherwise valid sequence
};

// Decodes the character at the start of `text` (which must not be empty). An invalid or truncated sequence
// decodes as U+FFFD and consumes its longest valid prefix (at least one byte), as lossy UTF-8 readers do.
Utf8Decoded decode_utf8(std::string_view text) noexcept;

// Where strict decoding failed: the bytes that decoded, and the length (1 to 3) of the invalid sequence
// found there, absent when the text ends inside a sequence.
struct Utf8Error {
    std::size_t valid_up_to = 0;
    std::optional<std::uint8_t> error_len;

    // "Utf8Error { valid_up_to: 2, error_len: Some(1) }"
    std::string debug() const;
    friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// None when `bytes` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<Utf8Error> validate_utf8(std::string_view bytes) noexcept;
inline bool is_valid_utf8(std::string_view bytes) noexcept { return !validate_utf8(bytes); }

// The bytes as UTF-8 text, each invalid sequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of a Unicode scalar value; anything else is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

}  // namespace platform::text
