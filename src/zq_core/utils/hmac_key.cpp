/*
 * Signs messages with HMAC-SHA256 and returns the result as hex text. The key is loaded into an
 * OpenSSL context once, in the constructor, and sign_hex works on a duplicate, so the shared
 * context can serve any number of messages. A failed setup is remembered as a null context; that
 * and a failure while signing both give an empty string.
 */
#include "zq_core/utils/hmac_key.h"

#include <array>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace zq_core::utils {

// An HMAC-SHA256 context initialised with the key; each signature works on a copy of it.
struct HmacSha256Key::Prepared {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;

    explicit Prepared(std::string_view secret) {
        mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (mac == nullptr) return;
        ctx = EVP_MAC_CTX_new(mac);
        if (ctx == nullptr) return;
        char digest[] = "SHA256";
        // OpenSSL reads the name through this pointer during EVP_MAC_init, so digest must outlive
        // that call; length 0 means it measures the text.
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // OpenSSL refuses a null key pointer even for an empty key.
        static const unsigned char empty_key = 0;
        const auto* key = secret.empty() ? &empty_key : reinterpret_cast<const unsigned char*>(secret.data());
        if (EVP_MAC_init(ctx, key, secret.size(), params) != 1) {
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    ~Prepared() {
        // Freeing null does nothing, so this also covers a setup that stopped early.
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
    // Copies would free the same handles twice.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
};

HmacSha256Key::HmacSha256Key(std::string_view secret) : prepared_(std::make_shared<const Prepared>(secret)) {}

std::string HmacSha256Key::sign_hex(std::string_view message) const {
    if (prepared_->ctx == nullptr) return {};
    EVP_MAC_CTX* copy = EVP_MAC_CTX_dup(prepared_->ctx);
    if (copy == nullptr) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t length = 0;
    const bool ok = EVP_MAC_update(copy, reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
                    EVP_MAC_final(copy, digest.data(), &length, digest.size()) == 1;
    EVP_MAC_CTX_free(copy);
    if (!ok) return {};
    static constexpr char hex[] = "0123456789abcdef";
    // Sized from the length OpenSSL reported, 32 bytes for SHA-256, not from the larger buffer.
    std::string out(length * 2, '0');
    for (std::size_t i = 0; i < length; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace zq_core::utils
