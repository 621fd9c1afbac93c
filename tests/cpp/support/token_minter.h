#pragma once

// Bearer tokens made in the test: an RSA key of its own, its public key in the three PEM forms the server
// reads, and tokens signed with it (or HMAC-signed, or unsigned) over any header and payload text.

#include <string>

namespace test_tokens {

class Minter {
public:
    Minter();
    ~Minter();
    Minter(const Minter&) = delete;
    Minter& operator=(const Minter&) = delete;

    const std::string& pkcs1_pem() const { return pkcs1_; }
    const std::string& spki_pem() const { return spki_; }
    const std::string& certificate_pem() const { return certificate_; }

    // "header.payload.signature" with an RS256 signature of this key.
    std::string rs256(const std::string& header_json, const std::string& payload_json) const;
    // The same with an HMAC-SHA256 signature keyed with `secret`.
    static std::string hs256(const std::string& header_json, const std::string& payload_json,
                             const std::string& secret);
    // No signature ("alg": "none" style): "header.payload."
    static std::string unsigned_token(const std::string& header_json, const std::string& payload_json);

private:
    struct Key;
    Key* key_;
    std::string pkcs1_;
    std::string spki_;
    std::string certificate_;
};

std::string base64url(const std::string& bytes);

}  // namespace test_tokens
