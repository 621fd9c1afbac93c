#pragma once
// A prepared HMAC-SHA256 key: made once from an API secret (whose text is then not kept), it signs any number of
// messages, from several threads at once. The exchanges' signers hold one instead of the secret.
//
//     HmacSha256Key key(secret);
//     std::string signature = key.sign_base64(timestamp + method + path);

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zq_core::utils {

class HmacSha256Key {
public:
    static constexpr std::size_t digest_size = 32;
    using Digest = std::array<unsigned char, digest_size>;

    // The key bytes are the secret's bytes exactly as given (UTF-8 text is used as its bytes).
    explicit HmacSha256Key(std::string_view secret);

    // The MAC of `message`; all zero only if OpenSSL fails (out of memory, no SHA-256 provider).
    Digest sign(std::string_view message) const;
    // Lower-case hex (64 characters) and standard Base64 with padding (44 characters) of sign(message).
    std::string sign_hex(std::string_view message) const;
    std::string sign_base64(std::string_view message) const;

private:
    struct Prepared;
    std::shared_ptr<const Prepared> prepared_;  // immutable, shared by copies
};

// Standard Base64 (RFC 4648 alphabet with "+" and "/") with padding.
std::string base64_encode(std::span<const unsigned char> bytes);

}  // namespace zq_core::utils
