/*
 * Decodes Base64 text four characters at a time into up to three bytes each, then encodes the
 * bytes again with base64_encode and accepts them only if that gives back the same text.
 */
#include "zq_core/utils/base64.h"

#include <cstdint>
#include <span>

#include "zq_core/utils/hmac.h"

namespace zq_core::utils {

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    const auto value_of = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded: an "=" anywhere else reaches value_of, which gives -1
        // and fails the decoding.
        const std::size_t padding = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int v = j < 4 - padding ? value_of(text[i + j]) : 0;
            if (v < 0) return std::nullopt;
            n = (n << 6) | static_cast<std::uint32_t>(v);
        }
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    // Canonical only: the text is exactly what the bytes encode to (unused bits zero).
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    // "QR==" and "QQ==" both decode to "A", but "A" encodes to "QQ==", so "QR==" is refused. Empty
    // text passes and gives an empty string.
    if (base64_encode(std::span<const unsigned char>(bytes, out.size())) != text) return std::nullopt;
    return out;
}

}  // namespace zq_core::utils
