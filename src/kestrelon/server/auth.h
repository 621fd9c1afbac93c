#pragma once

// Bearer tokens of the follower API: RS256 tokens of the identity provider, verified with its public key and
// read into the caller's `User`. The settings come from the environment on every check: AUTH0_PUBLIC_KEY (PEM:
// a PKCS#1 or SubjectPublicKeyInfo RSA public key, or a certificate carrying one), AUTH0_DOMAIN (the issuer's
// domain) and AUTH0_AUDIENCE (the API the token must be issued for). None has a built-in value.
//
// A token is accepted when: its header names RS256 (anything else, "none" and HMAC included, is refused before
// the key is used); its signature verifies; its payload holds the nine claims with their types; "exp" is not
// more than 60 s past and "nbf", when present, not more than 60 s ahead; "iss" equals "https://<domain>/"; "aud"
// contains the audience; "scope" has the word "openid". Every refusal of a token is logged at INFO with its reason
// (settings that cannot be used at ERROR); the token and the settings' values are never logged.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"

namespace kestrelon::server {

// The authenticated caller. The followers table keys a follower by its `id` alone: a caller coming back with a new
// token, or with another e-mail address under the same `sub`, is the same follower. Two `User`s are equal when
// their id and e-mail are; the token takes no part.
struct User {
    std::string id;     // the token's "sub"
    std::string email;  // the token's "email"
    std::string token;  // the bearer token as sent: the credential presented to the management service

    friend bool operator==(const User& a, const User& b) { return a.id == b.id && a.email == b.email; }
};

struct UserHash {
    std::size_t operator()(const User& user) const noexcept;
};

// Reads an environment variable: its value, or none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvironmentReader process_environment();

// The token of an "Authorization" header of the "Bearer" scheme; none for any other header or none.
std::optional<std::string_view> bearer_token(std::optional<std::string_view> authorization);

// Why the settings cannot check a token (a variable unset or not UTF-8, an AUTH0_PUBLIC_KEY that holds no RSA key),
// naming the variable; none when they can. The server's start refuses to serve without them.
std::optional<std::string> auth_settings_problem(const EnvironmentReader& environment);

// Checks `token` as the comment at the top says; the caller when it is accepted.
std::optional<User> bearer_checker(std::string_view token, const EnvironmentReader& environment,
                                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kestrelon::server

// User { id: "u", email: "e" }: the token never shows.
template <>
struct platform::text::Debug<kestrelon::server::User> {
    static void write(std::string& out, const kestrelon::server::User& user) {
        DebugStruct(out, "User").field("id", user.id).field("email", user.email).finish();
    }
};
