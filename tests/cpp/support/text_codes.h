#pragma once

// Byte codes the stand-ins read and write: lower-case hex (of a digest) and percent-decoding (of a query).

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// `size` bytes as lower-case hex digits.
std::string hex_of(const unsigned char* bytes, std::size_t size);
// `text` with each "%XX" (two hex digits) replaced by its byte; a "%" without two hex digits after it stays.
std::string percent_decoded(std::string_view text);

}  // namespace support
