/*
 * Writes bytes as hex or Base64 text, turns percent-encoded text back into bytes, and has OpenSSL
 * compute the digests. The three HMAC functions share one helper that returns the raw digest, and
 * differ in the hash they pass and in how they write the bytes out. No state is kept between
 * calls.
 */
#include "support/text_codes.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace support {

namespace {

// Gives -1 for a character that is no hex digit, which percent_decoded tells apart from the valid
// value 0.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digest is raw bytes and may hold zeros, so its length comes from size: 32 for SHA-256, 64
// for SHA-512.
std::string hmac_bytes(const EVP_MD* hash, std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(hash, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &size);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string hex_of_bytes(std::string_view bytes) {
    return hex_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string hex_of(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0f]);
    }
    return out;
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
    return hex_of_bytes(hmac_bytes(EVP_sha256(), key, message));
}

std::string hmac_sha512_hex(std::string_view key, std::string_view message) {
    return hex_of_bytes(hmac_bytes(EVP_sha512(), key, message));
}

std::string hmac_sha256_base64(std::string_view key, std::string_view message) {
    const std::string digest = hmac_bytes(EVP_sha256(), key, message);
    // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends but
    // does not count in its result: a 32-byte digest gives 44.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(digest.data()),
                                       static_cast<int>(digest.size()));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

std::string sha512_hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha512(), nullptr);
    return hex_of(digest, size);
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, a slash. The decoded byte is not scanned again, so
                // "%2541" becomes "%41".
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace support
