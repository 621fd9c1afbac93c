#pragma once

// A prepared HMAC-SHA256 key: made once from an API secret, which it does not keep, and shared by every
// signature of a client. The signing clients hold one of these instead of the secret's text.

#include <memory>
#include <string>
#include <string_view>

namespace zq_core::utils {

class HmacSha256Key {
public:
    // The key bytes are the secret's bytes; any text, the empty one included, gives a key. The caller's copy of
    // the secret stays the caller's to clear.
    explicit HmacSha256Key(std::string_view secret);

    // Lower-case hex HMAC-SHA256 of `message` (64 characters); empty only when OpenSSL fails (out of memory).
    std::string sign_hex(std::string_view message) const;

private:
    struct Prepared;
    std::shared_ptr<const Prepared> prepared_;  // immutable, shared by copies
};

}  // namespace zq_core::utils
