/*
 * Checks a bearer token and turns it into a `User`. `bearer_token` cuts the token out of a header
 * value; `bearer_checker` reads three settings, gets the RSA key, has `decode` verify the token's
 * signature and times, and then compares issuer, audience, scope and subject. Any failure gives no
 * user, and the reason goes only to the log. `auth_settings_problem` tests the same settings
 * without a token. The state shared between calls is the key cached in `rsa_key`, behind a mutex.
 */
#include "kestrelon/server/auth.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/unicode.h"
#include "platform/text/utf8.h"

namespace kestrelon::server {

namespace {

static constexpr std::string_view auth_log_target = "kestrelon::server::auth";

namespace json = platform::json;

using Audience = std::variant<std::string, std::vector<std::string>>;

// The payload as the check reads it: all nine claims required, other keys skipped.
struct Claims {
    std::string iss;
    Audience aud;
    std::string sub;
    std::string email;
    std::string azp;
    std::uint64_t exp = 0;
    std::uint64_t iat = 0;
    std::string scope;
    std::vector<std::string> permissions;
};

}  // namespace

}  // namespace kestrelon::server

// The two descriptions specialise a template of `platform::json`, so they stand outside this
// module's namespace, and they must come before `decode` instantiates the reading of `Claims`.
template <>
struct platform::json::Describe<kestrelon::server::Audience> {
    // Untagged: the JSON value's own shape picks the alternative, so "a" is read as a string and
    // ["a", "b"] as a list.
    static constexpr auto description = variants<kestrelon::server::Audience>(
        "StringOrStringArray", Tagging::untagged(), alternative<std::string>("String"),
        alternative<std::vector<std::string>>("StringArray"));
};

template <>
struct platform::json::Describe<kestrelon::server::Claims> {
    using C = kestrelon::server::Claims;
    // A payload lacking one of these claims fails to read, which `decode` reports as a JSON error.
    // The optional `nbf` is not described here; `decode` looks it up in the document itself.
    static constexpr auto description =
        record<C>("Claims", field(&C::iss, "iss").required(), field(&C::aud, "aud").required(),
                  field(&C::sub, "sub").required(), field(&C::email, "email").required(),
                  field(&C::azp, "azp").required(), field(&C::exp, "exp").required(), field(&C::iat, "iat").required(),
                  field(&C::scope, "scope").required(), field(&C::permissions, "permissions").required());
};

namespace kestrelon::server {

namespace {

// Granted in both directions: to a token just expired and to one whose start lies slightly ahead
// of this clock.
constexpr std::int64_t kLeewaySeconds = 60;
constexpr std::string_view kPublicKeyVariable = "AUTH0_PUBLIC_KEY";
constexpr std::string_view kDomainVariable = "AUTH0_DOMAIN";
constexpr std::string_view kAudienceVariable = "AUTH0_AUDIENCE";

// Deleter for the shared key: the last `PublicKey` copy to go releases the one OpenSSL reference
// they share.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PublicKey = std::shared_ptr<EVP_PKEY>;

// Base64url without padding (as tokens carry it); none for any other character.
std::optional<std::string> base64url_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '-')
            value = 62;
        else if (c == '_')
            value = 63;
        // Padding is refused here as well: "=" has no value in this alphabet.
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        // Each character adds 6 bits, and a byte is taken from the top as soon as 8 are there. For
        // "TW" the values 19 and 22 give 1238 in 12 bits; 1238 >> 4 is 77, the letter "M", and 4
        // bits stay over.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    // Two characters of a last group leave 4 bits over and three leave 2, both after a whole byte.
    // One alone leaves 6, too few for a byte, so no valid encoding ends that way.
    if (count >= 6) return std::nullopt;  // a lone trailing character
    return out;
}

PublicKey read_certificate_key(std::string_view pem) {
    // The BIO reads the caller's bytes in place without copying them, so `pem` must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) return nullptr;
    std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                            &X509_free);
    if (!certificate) return nullptr;
    // `X509_get_pubkey` hands over a reference of its own, so the key stays valid after the
    // certificate is freed here. If it gives null, the result tests as false like the other
    // failures.
    return PublicKey(X509_get_pubkey(certificate.get()), PkeyFree{});
}

// PKCS#1 ("RSA PUBLIC KEY") and SubjectPublicKeyInfo ("PUBLIC KEY") through OpenSSL's decoders.
PublicKey read_public_key(std::string_view pem) {
    EVP_PKEY* key = nullptr;
    // The decoder writes its result through `&key`, so `key` must stay in place until decoding is
    // over. The null structure argument leaves the form open, which lets both PEM kinds through
    // the same call.
    OSSL_DECODER_CTX* decoder =
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (decoder == nullptr) return nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    std::size_t size = pem.size();
    // The call advances `data` and `size` as it reads, hence the local copies.
    const bool decoded = OSSL_DECODER_from_data(decoder, &data, &size) == 1;
    OSSL_DECODER_CTX_free(decoder);
    if (!decoded) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return PublicKey(key, PkeyFree{});
}

// The RSA key of the PEM text, parsed once per distinct text.
PublicKey rsa_key(const std::string& pem) {
    static std::mutex mutex;
    static std::string cached_text;
    static PublicKey cached_key;
    {
        std::lock_guard lock(mutex);
        // The returned copy shares ownership, so a caller can go on using its key after another
        // text has replaced it in the cache.
        if (cached_key && cached_text == pem) return cached_key;
    }
    // Parsed without holding the lock, so a slow parse does not block callers whose text is
    // cached. Two threads may parse the same text at once; each gets a usable key and the later
    // one stays cached.
    PublicKey key =
        pem.find("BEGIN CERTIFICATE") != std::string::npos ? read_certificate_key(pem) : read_public_key(pem);
    // Returns before the cache is touched: text that gives no RSA key leaves the cached key as it
    // was and is parsed again next time.
    if (!key || EVP_PKEY_is_a(key.get(), "RSA") != 1) return nullptr;
    std::lock_guard lock(mutex);
    cached_text = pem;
    cached_key = key;
    return key;
}

bool verify_rs256(EVP_PKEY* key, std::string_view signed_part, std::string_view signature) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) return false;
    if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
    // OpenSSL returns 1 for a match, 0 for a mismatch and other values for errors, so the result
    // must be compared with 1 and not merely tested for being non-zero.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

// A setting, or why it cannot be used (its name only, never its value).
std::expected<std::string, std::string> read_setting(const EnvironmentReader& environment, std::string_view name) {
    std::optional<std::string> value = environment(name);
    if (!value) return std::unexpected("'" + std::string(name) + "' environment variable is not present");
    if (!platform::text::is_valid_utf8(*value)) {
        return std::unexpected("'" + std::string(name) + "' environment variable is not valid unicode");
    }
    return std::move(*value);
}

// The same, logged at ERROR when it cannot be used.
std::optional<std::string> setting(const EnvironmentReader& environment, std::string_view name) {
    auto value = read_setting(environment, name);
    if (value) return std::move(*value);
    KN_LOG_ERROR(auth_log_target, "{}", value.error());
    return std::nullopt;
}

std::string no_key_text() {
    return "'" + std::string(kPublicKeyVariable) + "' environment variable holds no RSA public key in PEM";
}

// "tenant.example.com", "https://tenant.example.com" and "https://tenant.example.com/" all give
// "https://tenant.example.com/".
std::string canonical_issuer(std::string domain) {
    if (domain.find("://") == std::string::npos) domain = "https://" + domain;
    while (domain.ends_with('/')) domain.pop_back();
    return domain + "/";
}

// Compares whole words between spaces: "openid" is found in "openid profile" but not in "openid2
// profile". For the last word `blank` is `npos`, and `substr` then takes the rest.
bool has_scope_word(std::string_view scope, std::string_view word) {
    while (!scope.empty()) {
        const auto blank = scope.find(' ');
        if (scope.substr(0, blank) == word) return true;
        if (blank == std::string_view::npos) break;
        scope.remove_prefix(blank + 1);
    }
    return false;
}

bool audience_contains(const Audience& audience, std::string_view wanted) {
    if (const auto* one = std::get_if<std::string>(&audience)) return *one == wanted;
    for (const auto& each : std::get<std::vector<std::string>>(audience)) {
        if (each == wanted) return true;
    }
    return false;
}

// Verifies the token's shape, algorithm, signature and time claims and reads its claims; the reason on failure.
std::expected<Claims, std::string> decode(std::string_view token, EVP_PKEY* key, std::int64_t now) {
    const auto first_dot = token.find('.');
    // Without a first dot the second search is left out, because `npos + 1` wraps to 0 and would
    // search from the start. The test below then demands exactly two dots.
    const auto second_dot = first_dot == std::string_view::npos ? first_dot : token.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos || token.find('.', second_dot + 1) != std::string_view::npos) {
        return std::unexpected("InvalidToken");
    }
    const auto header_text = base64url_decode(token.substr(0, first_dot));
    const auto payload_text = base64url_decode(token.substr(first_dot + 1, second_dot - first_dot - 1));
    const auto signature = base64url_decode(token.substr(second_dot + 1));
    if (!header_text || !payload_text || !signature) return std::unexpected("Base64 error");

    // The algorithm is pinned before the key is used: only RS256 ever reaches the verification.
    auto header = json::parse(*header_text);
    if (!header || !header->root().is_object()) return std::unexpected("InvalidToken");
    const auto alg = header->root().find("alg");
    if (!alg || !alg.is_string()) return std::unexpected("InvalidToken");
    if (alg.as_string() != "RS256") return std::unexpected("InvalidAlgorithm");
    // A token naming extensions its recipient must understand: this check understands none.
    if (header->root().find("crit")) return std::unexpected("UnsupportedCriticalHeader");
    // The signature covers the encoded header and payload with the dot between them, so the
    // token's own text is passed, not the decoded parts. No claim is read before this succeeds.
    if (!verify_rs256(key, token.substr(0, second_dot), *signature)) return std::unexpected("InvalidSignature");

    auto payload = json::parse(*payload_text);
    if (!payload) return std::unexpected("JSON error: " + payload.error().display());
    auto claims = json::from_document<Claims>(*payload);
    if (!claims) return std::unexpected("JSON error: " + claims.error().display());
    // `exp` is capped before the cast, as a larger value would turn negative and look expired.
    // With `now` at 1000, an `exp` of 940 still passes and 939 is refused.
    if (static_cast<std::int64_t>(std::min<std::uint64_t>(claims->exp, INT64_MAX)) < now - kLeewaySeconds) {
        return std::unexpected("ExpiredSignature");
    }
    // Issued later than now (beyond the clocks' leeway): not a token the provider has issued yet.
    if (claims->iat > static_cast<std::uint64_t>(std::max<std::int64_t>(now + kLeewaySeconds, 0))) {
        return std::unexpected("ImmatureSignature: issued in the future");
    }
    if (payload->root().is_object()) {
        if (const auto nbf = payload->root().find("nbf")) {
            // A token without `nbf` passes. One that has it must hold a non-negative integer,
            // which may arrive as a signed or an unsigned kind; a negative one is refused before
            // the cast below.
            if (!nbf.is_integer() || (nbf.kind() == json::Kind::int64 && nbf.as_int64() < 0)) {
                return std::unexpected("JSON error: invalid type for `nbf`, expected u64");
            }
            const std::uint64_t not_before =
                nbf.kind() == json::Kind::uint64 ? nbf.as_uint64() : static_cast<std::uint64_t>(nbf.as_int64());
            if (not_before > static_cast<std::uint64_t>(now + kLeewaySeconds)) {
                return std::unexpected("ImmatureSignature");
            }
        }
    }
    return std::move(*claims);
}

}  // namespace

// Mixes id and email with shifts, so that swapping the two generally changes the hash. The token
// takes no part: users who differ only in it hash alike. Users that compare equal must hash equal,
// so keep this in step with the equality of `User`.
std::size_t UserHash::operator()(const User& user) const noexcept {
    const std::size_t a = std::hash<std::string>{}(user.id);
    const std::size_t b = std::hash<std::string>{}(user.email);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

EnvironmentReader process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // The name is copied because `getenv` needs a terminated string, which a view does not
        // promise. The value is copied too, as a later change to the environment can invalidate
        // the pointer.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

// The result is a view into the header value, so that text must outlive it. The scheme matches in
// any letter case: "BEARER  abc" gives "abc".
std::optional<std::string_view> bearer_token(std::optional<std::string_view> authorization) {
    if (!authorization) return std::nullopt;
    std::string_view value = *authorization;
    constexpr std::string_view scheme = "bearer ";
    if (value.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The cast matters: `tolower` is undefined for negative values, which a plain `char` above
        // 127 can have.
        if (std::tolower(static_cast<unsigned char>(value[i])) != scheme[i]) return std::nullopt;
    }
    value.remove_prefix(scheme.size());
    while (value.starts_with(' ')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    return value;
}

// Gives the first problem in the order key, domain, audience, or none when all three can be used.
// It returns the text instead of logging it. A good key is left in the cache of `rsa_key` for
// later checks.
std::optional<std::string> auth_settings_problem(const EnvironmentReader& environment) {
    for (const std::string_view name : {kPublicKeyVariable, kDomainVariable, kAudienceVariable}) {
        auto value = read_setting(environment, name);
        if (!value) return std::move(value.error());
        if (name == kPublicKeyVariable && !rsa_key(*value)) return no_key_text();
    }
    return std::nullopt;
}

std::optional<User> bearer_checker(std::string_view token, const EnvironmentReader& environment,
                                   std::chrono::system_clock::time_point now) {
    KN_LOG_DEBUG(auth_log_target, "Entered `bearer_checker` with Bearer [redacted]");
    // The settings are read anew for each token, so a changed value takes effect at the next call.
    // Trouble with them is logged at ERROR, while a refused token is logged at INFO.
    const auto public_key = setting(environment, kPublicKeyVariable);
    if (!public_key) return std::nullopt;
    const auto domain = setting(environment, kDomainVariable);
    if (!domain) return std::nullopt;
    const auto audience = setting(environment, kAudienceVariable);
    if (!audience) return std::nullopt;
    const PublicKey key = rsa_key(*public_key);
    if (!key) {
        KN_LOG_ERROR(auth_log_target, "{}", no_key_text());
        return std::nullopt;
    }

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    auto claims = decode(token, key.get(), seconds);
    if (!claims) {
        // The reason can contain text taken from the token, so it is escaped before it reaches the
        // log.
        KN_LOG_INFO(auth_log_target, "Failed to decode token: {}", platform::text::escaped(claims.error()));
        return std::nullopt;
    }
    // An exact comparison: the configured domain is brought to the form with a scheme and one
    // closing slash, but the token's issuer is taken as it stands and must already have that form.
    if (claims->iss != canonical_issuer(*domain)) {
        KN_LOG_INFO(auth_log_target, "Token issuer ({}) does not match configured Auth0 domain",
                    platform::text::escaped(claims->iss));
        return std::nullopt;
    }
    if (!audience_contains(claims->aud, *audience)) {
        KN_LOG_INFO(auth_log_target, "Token audience does not contain the configured Auth0 audience");
        return std::nullopt;
    }
    if (!has_scope_word(claims->scope, "openid")) {
        KN_LOG_INFO(auth_log_target, "Token does not have the `openid` scope");
        return std::nullopt;
    }
    // The subject is the follower's identity: an empty or blank one would be everybody's. Blank in Unicode: a sub of
    // no-break, ideographic or zero-width spaces, or of control characters alone, shows nothing either.
    if (platform::text::is_blank(claims->sub)) {
        KN_LOG_INFO(auth_log_target, "Token has an empty subject");
        return std::nullopt;
    }
    KN_LOG_DEBUG(auth_log_target, "Exiting `bearer_checker`");
    return User{std::move(claims->sub), std::move(claims->email), std::string(token)};
}

}  // namespace kestrelon::server
