// Bearer tokens: one table of tokens minted here, each accepted or refused with the reason logged, and the
// token itself in no log line.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "kestrelon/server/auth.h"
#include "support/token_minter.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"

namespace server_auth_test {
namespace {

using kestrelon::server::bearer_checker;
using kestrelon::server::bearer_token;
using kestrelon::server::EnvironmentReader;
using kestrelon::server::User;
using platform::log::Level;

// Fixed clock for the whole table, in seconds since the epoch. exp, iat and nbf are written as
// offsets from it and now() hands it to the checker, so no result depends on the day the test
// runs.
constexpr std::int64_t kNow = 1'800'000'000;
const std::string kHeader = R"({"alg":"RS256","typ":"JWT"})";

// Payload builder whose defaults form an accepted token, so a case changes just the claim it is
// about. Values are raw JSON text: a string claim carries its own quotes, while "7" becomes a
// number.
struct Claims {
    std::map<std::string, std::string> values = {
        {"iss", R"("https://tenant.example.com/")"},
        {"aud", R"(["https://api.kestrelon.test","https://tenant.example.com/userinfo"])"},
        {"sub", R"("auth0|42")"},
        {"email", R"("follower@example.com")"},
        {"azp", R"("client")"},
        {"exp", std::to_string(kNow + 3600)},
        {"iat", std::to_string(kNow - 60)},
        {"scope", R"("openid profile email")"},
        {"permissions", R"([])"},
    };
    std::string extra;  // appended raw, for duplicates

    // Adds the claim or replaces it. Returning a reference lets a case chain on a temporary, as in
    // Claims{}.set("aud", "7"); the result must be used within that same expression, which
    // signed_with does by serialising at once.
    Claims& set(const std::string& key, std::string json) {
        values[key] = std::move(json);
        return *this;
    }
    // Leaves the key out of the payload altogether, which is a different case from an empty
    // string: without email the token fails to decode, while an empty sub decodes and is refused
    // afterwards.
    Claims& drop(const std::string& key) {
        values.erase(key);
        return *this;
    }
    // Writes each claim with a trailing comma, then extra, then strips a comma left at the end.
    // With one claim aud = 7 the text grows as {"aud":7, and closes as {"aud":7}. When extra is
    // filled it ends the text itself, so nothing is stripped. With no claims the result is {}.
    std::string json() const {
        std::string out = "{";
        for (const auto& [key, value] : values) out += "\"" + key + "\":" + value + ",";
        out += extra;
        if (out.back() == ',') out.pop_back();
        return out + "}";
    }
};

struct Settings {
    std::map<std::string, std::string> values;
    // The lambda owns a copy of the map, so later changes to this Settings do not reach a reader
    // already handed out. A name missing from the map reads as unset, which is distinct from set
    // but empty.
    EnvironmentReader reader() const {
        return [values = values](std::string_view name) -> std::optional<std::string> {
            auto found = values.find(std::string(name));
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    }
};

Settings settings_with(const std::string& key_pem) {
    return Settings{{{"AUTH0_PUBLIC_KEY", key_pem},
                     {"AUTH0_DOMAIN", "tenant.example.com"},
                     {"AUTH0_AUDIENCE", "https://api.kestrelon.test"}}};
}

// Built on first use and then shared, so the tokens and the PEM texts in the settings come from
// one instance; a second instance could hold another key, and signatures would no longer match.
const test_tokens::Minter& minter() {
    static const test_tokens::Minter instance;
    return instance;
}

std::chrono::system_clock::time_point now() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
}

TEST(BearerChecker, AcceptsOrRefusesEachTokenWithItsReason) {
    const auto& m = minter();
    struct Case {
        std::string name;
        std::string token;
        Settings settings;
        std::string reason;         // empty: accepted
        Level level = Level::Info;  // a refused token's reason; a setting that cannot serve: Error
    };
    // The complete settings that the variants below copy. Each variant alters one variable, so a
    // refusal can be traced to that variable alone.
    const Settings spki = settings_with(m.spki_pem());
    auto signed_with = [&](const Claims& claims) { return m.rs256(kHeader, claims.json()); };
    Claims duplicate;
    // The map cannot hold email twice, so the second one is appended as raw text after the sorted
    // claims.
    duplicate.extra = R"("email":"other@example.com")";
    Settings domain_with_scheme = spki;
    domain_with_scheme.values["AUTH0_DOMAIN"] = "https://tenant.example.com/";
    Settings no_key = spki;
    no_key.values.erase("AUTH0_PUBLIC_KEY");
    Settings no_domain = spki;
    no_domain.values.erase("AUTH0_DOMAIN");
    Settings no_audience = spki;
    no_audience.values.erase("AUTH0_AUDIENCE");
    Settings not_unicode = spki;
    // The byte 0xff cannot occur in valid UTF-8, so this value is present yet unreadable as text,
    // and is reported differently from an unset one.
    not_unicode.values["AUTH0_DOMAIN"] = "tenant\xff";
    Settings not_a_key = spki;
    // Correct PEM markers around a body that is no key: finding the markers is not enough, and the
    // fault is reported against the setting, not the token.
    not_a_key.values["AUTH0_PUBLIC_KEY"] = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
    // The claims by position instead of by name: iss, aud, sub, email, azp, exp, iat, scope,
    // permissions. The order and the count of nine matter, as the "array payload too short" row
    // shows with two elements.
    const std::string array_payload =
        R"(["https://tenant.example.com/","https://api.kestrelon.test","auth0|42","follower@example.com","client",)" +
        std::to_string(kNow + 3600) + "," + std::to_string(kNow) + R"(,"openid",[]])";

    // The time rows bracket the tolerance from both sides: exp at kNow - 30 passes and at kNow -
    // 61 fails, while nbf and iat pass at kNow + 30 and fail at kNow + 120. The issuer rows rule
    // out prefix and substring matching, and the scope rows require openid as a whole word.
    std::vector<Case> cases = {
        {"SPKI key", signed_with(Claims{}), spki, ""},
        {"PKCS#1 key", signed_with(Claims{}), settings_with(m.pkcs1_pem()), ""},
        {"certificate", signed_with(Claims{}), settings_with(m.certificate_pem()), ""},
        {"domain given with its scheme", signed_with(Claims{}), domain_with_scheme, ""},
        {"HS256 keyed with the PEM text",
         test_tokens::Minter::hs256(R"({"alg":"HS256","typ":"JWT"})", Claims{}.json(), m.spki_pem()), spki,
         "Failed to decode token: InvalidAlgorithm"},
        {"none", test_tokens::Minter::unsigned_token(R"({"alg":"none"})", Claims{}.json()), spki,
         "Failed to decode token: InvalidAlgorithm"},
        {"RS256 header over a forged signature", test_tokens::Minter::hs256(kHeader, Claims{}.json(), m.spki_pem()),
         spki, "Failed to decode token: InvalidSignature"},
        {"not a token", "abc", spki, "Failed to decode token: InvalidToken"},
        {"crit header", m.rs256(R"({"alg":"RS256","typ":"JWT","crit":["exp"]})", Claims{}.json()), spki,
         "Failed to decode token: UnsupportedCriticalHeader"},
        {"iat 30 s ahead", signed_with(Claims{}.set("iat", std::to_string(kNow + 30))), spki, ""},
        {"iat 120 s ahead", signed_with(Claims{}.set("iat", std::to_string(kNow + 120))), spki,
         "Failed to decode token: ImmatureSignature: issued in the future"},
        {"empty sub", signed_with(Claims{}.set("sub", R"("")")), spki, "Token has an empty subject"},
        {"exp 30 s past", signed_with(Claims{}.set("exp", std::to_string(kNow - 30))), spki, ""},
        {"exp 61 s past", signed_with(Claims{}.set("exp", std::to_string(kNow - 61))), spki,
         "Failed to decode token: ExpiredSignature"},
        {"nbf 30 s ahead", signed_with(Claims{}.set("nbf", std::to_string(kNow + 30))), spki, ""},
        {"nbf 120 s ahead", signed_with(Claims{}.set("nbf", std::to_string(kNow + 120))), spki,
         "Failed to decode token: ImmatureSignature"},
        {"aud a string", signed_with(Claims{}.set("aud", R"("https://api.kestrelon.test")")), spki, ""},
        {"aud a number", signed_with(Claims{}.set("aud", "7")), spki,
         "Failed to decode token: JSON error: data did not match any variant of untagged enum StringOrStringArray"},
        {"aud another API", signed_with(Claims{}.set("aud", R"(["https://other.test"])")), spki,
         "Token audience does not contain the configured Auth0 audience"},
        {"iss look-alike", signed_with(Claims{}.set("iss", R"("https://tenant.example.com.evil/")")), spki,
         "Token issuer (https://tenant.example.com.evil/) does not match configured Auth0 domain"},
        {"iss contained", signed_with(Claims{}.set("iss", R"("tenant.example.com")")), spki,
         "Token issuer (tenant.example.com) does not match configured Auth0 domain"},
        {"scope word last", signed_with(Claims{}.set("scope", R"("email openid")")), spki, ""},
        {"scope substring", signed_with(Claims{}.set("scope", R"("openidx profile")")), spki,
         "Token does not have the `openid` scope"},
        {"missing email", signed_with(Claims{}.drop("email")), spki,
         "Failed to decode token: JSON error: missing field `email`"},
        {"duplicate claim", signed_with(duplicate), spki,
         "Failed to decode token: JSON error: duplicate field `email`"},
        {"array payload", m.rs256(kHeader, array_payload), spki, ""},
        {"array payload too short", m.rs256(kHeader, R"(["a","b"])"), spki,
         "Failed to decode token: JSON error: invalid length 2, expected struct Claims with 9 elements"},
        {"key unset", signed_with(Claims{}), no_key, "'AUTH0_PUBLIC_KEY' environment variable is not present",
         Level::Error},
        {"domain unset", signed_with(Claims{}), no_domain, "'AUTH0_DOMAIN' environment variable is not present",
         Level::Error},
        {"audience unset", signed_with(Claims{}), no_audience, "'AUTH0_AUDIENCE' environment variable is not present",
         Level::Error},
        {"domain not unicode", signed_with(Claims{}), not_unicode,
         "'AUTH0_DOMAIN' environment variable is not valid unicode", Level::Error},
        {"key not a key", signed_with(Claims{}), not_a_key,
         "'AUTH0_PUBLIC_KEY' environment variable holds no RSA public key in PEM", Level::Error},
    };
    // Blank in Unicode is blank: white space of every kind, control characters, invisible ones.
    for (const char* sub : {R"("   ")", R"("\t")", R"("\u00a0")", R"("\u3000")", R"("\u2003\u2003")",
                            R"("\u0085\u2028")", R"("\u200b\ufeff\u2060")", R"("\u0000\u001f")", R"("\u3164")"}) {
        cases.push_back({std::string("blank sub ") + sub, signed_with(Claims{}.set("sub", sub)), spki,
                         "Token has an empty subject"});
    }
    for (const auto& c : cases) {
        // Made anew for each case and before the call, so a reason logged for one row cannot
        // satisfy the check of another.
        platform::log::ScopedCapture capture;
        const auto user = bearer_checker(c.token, c.settings.reader(), now());
        const bool expect_accepted = c.reason.empty();
        EXPECT_EQ(user.has_value(), expect_accepted) << c.name << "\n" << capture.sink().report();
        if (expect_accepted) {
            EXPECT_EQ(user->id, "auth0|42") << c.name;
            EXPECT_EQ(user->email, "follower@example.com") << c.name;
            EXPECT_EQ(user->token, c.token) << c.name;
        } else {
            // The reason is matched as part of a logged line and must come at the stated level:
            // Info for a refused token, Error for a setting that cannot serve.
            EXPECT_TRUE(capture.sink().logged({.level = c.level, .contains = c.reason})) << c.name << "\n"
                                                                                         << capture.sink().report();
        }
        // Neither the token nor its signature appears anywhere.
        const std::string signature = c.token.substr(c.token.rfind('.') + 1);
        EXPECT_FALSE(capture.sink().logged({.contains = c.token})) << c.name;
        // A token without a dot is its own signature here: for "abc", rfind gives npos, npos + 1
        // wraps to 0, and substr returns all three characters. Texts of eight characters or fewer
        // are skipped, since they could turn up in a log line by chance.
        if (signature.size() > 8) {
            EXPECT_FALSE(capture.sink().logged({.contains = signature})) << c.name;
        }
        // PEM texts open with this word, so its absence shows the configured key is not logged
        // either, even in the row where the key itself is rejected.
        EXPECT_FALSE(capture.sink().logged({.contains = "BEGIN"})) << c.name;
    }
}

// What the server's start checks: each setting a token check needs, named when it cannot serve.
TEST(AuthSettings, NamesTheSettingThatCannotCheckTokens) {
    const Settings complete = settings_with(minter().spki_pem());
    EXPECT_EQ(kestrelon::server::auth_settings_problem(complete.reader()), std::nullopt);
    struct Case {
        std::string variable;
        std::optional<std::string> value;  // none: unset
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"AUTH0_PUBLIC_KEY", std::nullopt, "'AUTH0_PUBLIC_KEY' environment variable is not present"},
        {"AUTH0_PUBLIC_KEY", "no key", "'AUTH0_PUBLIC_KEY' environment variable holds no RSA public key in PEM"},
        {"AUTH0_DOMAIN", std::nullopt, "'AUTH0_DOMAIN' environment variable is not present"},
        {"AUTH0_AUDIENCE", "api\xff", "'AUTH0_AUDIENCE' environment variable is not valid unicode"},
    };
    for (const auto& c : cases) {
        Settings settings = complete;
        // Erasing first covers both kinds of row: with no value the variable stays unset,
        // otherwise the next line puts the bad value in its place.
        settings.values.erase(c.variable);
        if (c.value) settings.values[c.variable] = *c.value;
        // Compared as a whole, unlike the log check above, so any added wording fails; an empty
        // result fails too, as it equals no string.
        EXPECT_EQ(kestrelon::server::auth_settings_problem(settings.reader()), c.problem) << c.problem;
    }
}

TEST(BearerChecker, ReadsOnlyTheBearerSchemeAndShowsUsersWithoutTokens) {
    EXPECT_EQ(bearer_token(std::string_view("Bearer abc.def.ghi")), "abc.def.ghi");
    // The scheme name is matched without regard to case.
    EXPECT_EQ(bearer_token(std::string_view("bearer abc")), "abc");
    EXPECT_FALSE(bearer_token(std::string_view("Basic dXNlcjpwYXNz")));
    // A scheme with nothing after it yields no token rather than an empty one, the same result as
    // a missing header.
    EXPECT_FALSE(bearer_token(std::string_view("Bearer ")));
    EXPECT_FALSE(bearer_token(std::nullopt));

    const User first{"auth0|42", "a@example.com", "token-one"};
    const User second{"auth0|42", "a@example.com", "token-two"};
    // Shares its token with first and differs in email alone, so the inequality below must come
    // from the email.
    const User other_email{"auth0|42", "b@example.com", "token-one"};
    EXPECT_EQ(first, second);
    // Users that compare equal must hash alike, or a hashed container would keep one person twice;
    // the token therefore has to stay out of both.
    EXPECT_EQ(kestrelon::server::UserHash{}(first), kestrelon::server::UserHash{}(second));
    EXPECT_NE(first, other_email);
    EXPECT_EQ(platform::text::debug(first), R"(User { id: "auth0|42", email: "a@example.com" })");
}

}  // namespace
}  // namespace server_auth_test
