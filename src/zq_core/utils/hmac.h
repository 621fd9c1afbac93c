#pragma once
// Prepared HMAC keys (SHA-256 and SHA-512): made once from an API secret (whose text is then not kept), a key signs
// any number of messages, from several threads at once. The exchanges' signers hold one instead of the secret, made
// by `signing_key`, which wipes the secret's text once the key is made.
//
//     HmacSha256Key key = signing_key(api_secret);   // api_secret is now all zero bytes
//     std::string signature = key.sign_base64(timestamp + method + path);
//     HmacSha512Key gate_key(secret);
//     std::string sign = gate_key.sign_hex(signed_text);   // 128 lower-case hex characters

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zq_core::utils {

enum class HmacHash : std::uint8_t { Sha256, Sha512 };

template <HmacHash Hash>
class HmacKey {
public:
    static constexpr std::size_t digest_size = Hash == HmacHash::Sha256 ? 32 : 64;
    using Digest = std::array<unsigned char, digest_size>;

    // The key bytes are the secret's bytes exactly as given (UTF-8 text is used as its bytes).
    explicit HmacKey(std::string_view secret);

    // The MAC of `message`; all zero only if OpenSSL fails (out of memory, no provider of the hash).
    Digest sign(std::string_view message) const;
    // Lower-case hex (two characters a byte) and standard Base64 with padding of sign(message).
    std::string sign_hex(std::string_view message) const;
    std::string sign_base64(std::string_view message) const;

private:
    struct Prepared;
    std::shared_ptr<const Prepared> prepared_;  // immutable, shared by copies
};

extern template class HmacKey<HmacHash::Sha256>;
extern template class HmacKey<HmacHash::Sha512>;

using HmacSha256Key = HmacKey<HmacHash::Sha256>;
using HmacSha512Key = HmacKey<HmacHash::Sha512>;

// Overwrites every byte of `secret` (its size kept) in a way the compiler does not drop, so that a secret done with
// is not left readable in memory.
void wipe_secret(std::string& secret);
// The prepared key of `secret`, whose text is then wiped: what a signer keeps instead of the secret.
template <HmacHash Hash = HmacHash::Sha256>
HmacKey<Hash> signing_key(std::string& secret);

// Standard Base64 (RFC 4648 alphabet with "+" and "/") with padding.
std::string base64_encode(std::span<const unsigned char> bytes);
// Lower-case hex of the bytes, two characters a byte.
std::string hex_encode(std::span<const unsigned char> bytes);
// Lower-case hex of the SHA-512 digest of `text` (128 characters; of the empty text too).
std::string sha512_hex(std::string_view text);

}  // namespace zq_core::utils
