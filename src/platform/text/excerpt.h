#pragma once

// Short excerpts of bodies for error texts. An answer may be any size (a misbehaving service can send a
// gigabyte); an error text built from it carries its head only, so errors stay small and quick to log.
//
//     excerpt(body)                          // up to 256 bytes as they are, else the head and " ... (N more bytes)"
//     write_bytes_excerpt_debug(out, body)   // b"..." of the head, for bytes that need not be text

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

inline constexpr std::size_t kExcerptLimit = 256;

// The text when it has at most `limit` bytes; else its first bytes up to `limit`, cut before a UTF-8
// sequence rather than inside one, and " ... (N more bytes)".
std::string excerpt(std::string_view text, std::size_t limit = kExcerptLimit);

// The byte-string debug form (b"...") of the first `limit` bytes, and " ... (N more bytes)" when cut.
void write_bytes_excerpt_debug(std::string& out, std::string_view bytes, std::size_t limit = kExcerptLimit);

}  // namespace platform::text
