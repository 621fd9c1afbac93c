/*
 * Builds signed and unsigned bearer tokens, and publishes the RSA key that verifies the RS256
 * ones. The constructor generates the key once and writes its public half out as PKCS#1, SPKI and
 * a self-signed certificate, so all three texts verify the same signatures. Each token function
 * joins the base64url header and payload with a dot and signs exactly that text. Header and
 * payload are not parsed, so the header's algorithm need not match the signature.
 */
#include "support/token_minter.h"

#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace test_tokens {

// The header only declares this struct, which keeps OpenSSL's types out of the files that include
// it.
struct Minter::Key {
    EVP_PKEY* pkey = nullptr;
};

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("OpenSSL failed: ") + what);
}

// Copies the text out, because the buffer belongs to the BIO and is freed with it.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// Uses the URL alphabet ("-" and "_" for "+" and "/") and writes no "=" padding, as JWTs require.
std::string base64url(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte from 0x80 up would otherwise extend its
        // sign over the other bytes' bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        // One byte left over: its 8 bits fill two characters, the last 4 bits being zero.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        // Two bytes left over give three characters: "{}" is 0x7b 0x7d, split into 30, 55 and 52,
        // which is "e30".
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

Minter::Minter() : key_(new Key) {
    key_->pkey = EVP_RSA_gen(2048);
    check(key_->pkey != nullptr, "RSA key");

    std::unique_ptr<BIO, decltype(&BIO_free)> spki(BIO_new(BIO_s_mem()), &BIO_free);
    check(PEM_write_bio_PUBKEY(spki.get(), key_->pkey) == 1, "SPKI PEM");
    spki_ = bio_text(spki.get());

    OSSL_ENCODER_CTX* encoder =
        OSSL_ENCODER_CTX_new_for_pkey(key_->pkey, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr);
    check(encoder != nullptr, "PKCS#1 encoder");
    // With a null pointer passed in, the encoder allocates the buffer itself, so it is released
    // with OPENSSL_free after the copy.
    unsigned char* data = nullptr;
    std::size_t size = 0;
    check(OSSL_ENCODER_to_data(encoder, &data, &size) == 1, "PKCS#1 PEM");
    pkcs1_.assign(reinterpret_cast<char*>(data), size);
    OPENSSL_free(data);
    OSSL_ENCODER_CTX_free(encoder);

    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    check(certificate != nullptr, "certificate");
    // The field counts from zero: 2 means an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from an hour before now to an hour after, which tolerates some clock difference but
    // limits how long a Minter's certificate can be used.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key_->pkey);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("issuer"), -1, -1, 0);
    // Issuer and subject are the same name and the key signs its own certificate, so it is
    // self-signed.
    X509_set_issuer_name(certificate.get(), name);
    check(X509_sign(certificate.get(), key_->pkey, EVP_sha256()) > 0, "certificate signature");
    std::unique_ptr<BIO, decltype(&BIO_free)> cert_bio(BIO_new(BIO_s_mem()), &BIO_free);
    check(PEM_write_bio_X509(cert_bio.get(), certificate.get()) == 1, "certificate PEM");
    certificate_ = bio_text(cert_bio.get());
}

Minter::~Minter() {
    EVP_PKEY_free(key_->pkey);
    delete key_;
}

std::string Minter::rs256(const std::string& header_json, const std::string& payload_json) const {
    const std::string signed_part = base64url(header_json) + "." + base64url(payload_json);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    check(EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_->pkey) == 1, "sign init");
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(signed_part.data());
    // With no output buffer this call only reports the largest signature size; the next one signs.
    check(EVP_DigestSign(context.get(), nullptr, &size, data, signed_part.size()) == 1, "sign size");
    std::string signature(size, '\0');
    check(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                         signed_part.size()) == 1,
          "sign");
    // The second call sets size to the length really written. A 2048-bit key gives 256 bytes, or
    // 342 base64url characters.
    signature.resize(size);
    return signed_part + "." + base64url(signature);
}

std::string Minter::hs256(const std::string& header_json, const std::string& payload_json, const std::string& secret) {
    const std::string signed_part = base64url(header_json) + "." + base64url(payload_json);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(), mac, &size);
    return signed_part + "." + base64url(std::string(reinterpret_cast<char*>(mac), size));
}

// The final dot stays, so the token still has three parts, the last one empty.
std::string Minter::unsigned_token(const std::string& header_json, const std::string& payload_json) {
    return base64url(header_json) + "." + base64url(payload_json) + ".";
}

}  // namespace test_tokens
