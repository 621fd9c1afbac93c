/*
 * Walks the bytes once from left to right, taking the length of each sequence from its first byte
 * and then checking the bytes that follow. It stops at the first sequence that breaks the rules
 * and returns where that starts; an empty optional means the whole text is valid, which includes
 * empty text.
 */
#include "zq_core/client/rest/utf8_validation.h"

namespace zq_core::client::rest {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Whether the second byte of a sequence is allowed after `first` (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool second_byte_ok(unsigned char first, unsigned char second) {
    if (first == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (first == 0xED) return second >= 0x80 && second <= 0x9F;
    if (first == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (first == 0xF4) return second >= 0x80 && second <= 0x8F;
    return is_continuation(second);
}

// Zero marks bytes that cannot begin a sequence: 0x80 to 0xBF only continue one, 0xC0 and 0xC1
// could only begin overlong forms, and 0xF5 upward would exceed U+10FFFF.
std::size_t sequence_width(unsigned char first) {
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) return 2;
    if (first >= 0xE0 && first <= 0xEF) return 3;
    if (first >= 0xF0 && first <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::string Utf8Error::debug() const {
    std::string out = "Utf8Error { valid_up_to: " + std::to_string(valid_up_to) + ", error_len: ";
    if (error_len) {
        out += "Some(" + std::to_string(*error_len) + ")";
    } else {
        out += "None";
    }
    out += " }";
    return out;
}

std::optional<Utf8Error> validate_utf8(std::string_view bytes) {
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const std::size_t width = sequence_width(first);
        if (width == 1) {
            ++i;
            continue;
        }
        if (width == 0) return Utf8Error{i, 1};
        // Check each following byte; a bad one ends the invalid sequence just before it.
        for (std::size_t k = 1; k < width; ++k) {
            // The text ended while the bytes so far fitted: E2 82 alone gives valid_up_to 0 and no
            // length.
            if (i + k >= size) return Utf8Error{i, std::nullopt};
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            const bool ok = k == 1 ? second_byte_ok(first, byte) : is_continuation(byte);
            // k equals the number of bytes accepted before the bad one: in F0 9F 41 the third byte
            // fails, so the length is 2.
            if (!ok) return Utf8Error{i, static_cast<std::uint8_t>(k)};
        }
        i += width;
    }
    return std::nullopt;
}

}  // namespace zq_core::client::rest
