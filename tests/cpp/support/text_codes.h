#pragma once

// Byte codes the stand-ins read and write: lower-case hex (of a digest), percent-decoding (of a query), and the
// keyed digests of the exchanges' signature recipes, made with OpenSSL independently of the code under test (each
// stand-in assembles the message its exchange documents and compares the result).

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// `size` bytes as lower-case hex digits.
std::string hex_of(const unsigned char* bytes, std::size_t size);
// `text` with each "%XX" (two hex digits) replaced by its byte; a "%" without two hex digits after it stays.
std::string percent_decoded(std::string_view text);

// HMAC of `message` under `key`: SHA-256 or SHA-512, as lower-case hex or as standard Base64.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);
std::string hmac_sha512_hex(std::string_view key, std::string_view message);
std::string hmac_sha256_base64(std::string_view key, std::string_view message);
// SHA-512 of `data` as lower-case hex.
std::string sha512_hex(std::string_view data);

}  // namespace support
