/*
 * Decodes UTF-8 one character at a time and builds strict validation and lossy conversion on that
 * single decoder. Both loops advance by the length the decoder reports, which is at least 1 even
 * for bad input, so they always reach the end. They differ in what they do with a bad sequence:
 * validation stops and reports its offset, lossy conversion writes U+FFFD and carries on.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform::text {

Utf8Decoded decode_utf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};

    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint8_t low = 0x80;  // allowed range of the second byte (excludes overlong forms and surrogates)
    std::uint8_t high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
        // E0 followed by a byte below A0 would encode a value under U+0800, which has a shorter
        // form; ED followed by A0 or more would encode a surrogate.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xf0) low = 0x90;
        // F4 90 would start at U+110000, past the last code point.
        if (lead == 0xf4) high = 0x8f;
    } else {
        // Reached by stray continuation bytes and by C0, C1 and F5 to FF, which start no valid
        // sequence.
        return {kReplacementCharacter, 1, false};
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return {kReplacementCharacter, i, false, true};
        const std::uint8_t next = byte(i);
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xbf;
        // The offending byte is not consumed, as it may start a character: E2 82 41 gives length
        // 2, and 41 is then decoded as "A".
        if (next < min || next > max) return {kReplacementCharacter, i, false};
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC in hexadecimal.
        value = (value << 6) | (next & 0x3f);
    }
    return {static_cast<char32_t>(value), length};
}

std::string Utf8Error::debug() const {
    std::string out = "Utf8Error { valid_up_to: " + std::to_string(valid_up_to) + ", error_len: ";
    out += error_len ? "Some(" + std::to_string(*error_len) + ")" : std::string("None");
    out += " }";
    return out;
}

std::optional<Utf8Error> validate_utf8(std::string_view bytes) noexcept {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Decoded decoded = decode_utf8(bytes.substr(i));
        if (!decoded.valid) {
            if (decoded.truncated) return Utf8Error{i, std::nullopt};
            return Utf8Error{i, static_cast<std::uint8_t>(decoded.length)};
        }
        i += decoded.length;
    }
    return std::nullopt;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    // A first guess only; one bad byte grows to the three bytes of U+FFFD.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Decoded decoded = decode_utf8(bytes.substr(i));
        if (decoded.valid) {
            out.append(bytes.substr(i, decoded.length));
        } else {
            append_utf8(out, kReplacementCharacter);
        }
        i += decoded.length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    auto value = static_cast<std::uint32_t>(c);
    // Replaced before the length is chosen, so a surrogate or an oversized value takes the
    // three-byte branch.
    if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) value = 0xfffd;
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3f)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3f)));
    }
}

}  // namespace platform::text
