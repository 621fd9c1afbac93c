/*
 * Computes HMACs with OpenSSL from a key that is set up once, and encodes bytes as hex or Base64
 * text. The constructor builds a context that copies of the key share; sign duplicates it for each
 * message, so the shared one keeps its freshly keyed state. A setup that fails leaves the context
 * null, which sign answers with an all-zero digest, and the hex and Base64 forms then encode those
 * zeros.
 */
#include "zq_core/utils/hmac.h"

#include <array>
#include <string>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace zq_core::utils {

// An HMAC context of the hash initialised with the key; each signature works on a copy of it.
template <HmacHash Hash>
struct HmacKey<Hash>::Prepared {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;

    explicit Prepared(std::string_view secret) {
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (mac == nullptr) return;
        ctx = EVP_MAC_CTX_new(mac);
        if (ctx == nullptr) return;
        std::string digest(Hash == HmacHash::Sha256 ? "SHA256" : "SHA512");
        // The parameter points into digest, which must stay alive until EVP_MAC_init has read it.
        // The length 0 tells OpenSSL to measure the text itself.
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest.data(), 0),
                                     OSSL_PARAM_construct_end()};
        // OpenSSL refuses a null key pointer even for an empty key.
        static const unsigned char empty_key = 0;
        const auto* key = secret.empty() ? &empty_key : reinterpret_cast<const unsigned char*>(secret.data());
        if (EVP_MAC_init(ctx, key, secret.size(), params) != 1) {
            // A null ctx is how sign learns that the key could not be set up.
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    ~Prepared() {
        // Both calls accept null, so a setup that stopped half-way is released by the same code.
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
    // A copy would hold the same two handles and free them a second time.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
};

template <HmacHash Hash>
HmacKey<Hash>::HmacKey(std::string_view secret) : prepared_(std::make_shared<const Prepared>(secret)) {}

template <HmacHash Hash>
typename HmacKey<Hash>::Digest HmacKey<Hash>::sign(std::string_view message) const {
    Digest digest{};
    if (prepared_->ctx == nullptr) return digest;
    EVP_MAC_CTX* copy = EVP_MAC_CTX_dup(prepared_->ctx);
    if (copy == nullptr) return digest;
    std::size_t length = 0;
    const bool ok = EVP_MAC_update(copy, reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
                    EVP_MAC_final(copy, digest.data(), &length, digest.size()) == 1 && length == digest_size;
    EVP_MAC_CTX_free(copy);
    // A failed call may have written part of the digest; clearing it leaves one recognisable
    // failure value.
    if (!ok) digest.fill(0);
    return digest;
}

template <HmacHash Hash>
std::string HmacKey<Hash>::sign_hex(std::string_view message) const {
    const Digest digest = sign(message);
    return hex_encode(digest);
}

template <HmacHash Hash>
std::string HmacKey<Hash>::sign_base64(std::string_view message) const {
    const Digest digest = sign(message);
    return base64_encode(digest);
}

// The member definitions are in this source file, so code elsewhere links to these two
// instantiations.
template class HmacKey<HmacHash::Sha256>;
template class HmacKey<HmacHash::Sha512>;

void wipe_secret(std::string& secret) { OPENSSL_cleanse(secret.data(), secret.size()); }

template <HmacHash Hash>
HmacKey<Hash> signing_key(std::string& secret) {
    // The key has to be built before the wipe, or it would be keyed with zero bytes.
    HmacKey<Hash> key(secret);
    wipe_secret(secret);
    return key;
}

template HmacKey<HmacHash::Sha256> signing_key<HmacHash::Sha256>(std::string& secret);
template HmacKey<HmacHash::Sha512> signing_key<HmacHash::Sha512>(std::string& secret);

std::string hex_encode(std::span<const unsigned char> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = hex[bytes[i] >> 4];
        out[2 * i + 1] = hex[bytes[i] & 0x0f];
    }
    return out;
}

std::string sha512_hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // On failure the span below is empty, and so is the returned text.
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha512(), nullptr) != 1) length = 0;
    return hex_encode(std::span<const unsigned char>(digest.data(), length));
}

std::string base64_encode(std::span<const unsigned char> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46 and so "TWFu".
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(alphabet[(n >> 6) & 63]);
        out.push_back(alphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain; the missing low bits stay zero and "=" fills the group. "M"
        // alone gives 19 and 16, so "TQ==".
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace zq_core::utils
