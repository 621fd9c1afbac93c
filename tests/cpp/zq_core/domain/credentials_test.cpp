/*
 * Checks how exchange credentials are built, read from JSON and printed. The exchange decides
 * which record type holds them, with or without a secret or a passphrase, and both building and
 * reading go through that choice. Printing is tested with planted secrets, which must not turn up
 * in a debug text, even when the credentials sit inside another value.
 */
#include "zq_core/domain/credentials.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zq_core::domain {
namespace credentials_test {
namespace {

namespace json = platform::json;
using platform::text::debug;

// Distinctive enough that finding it in a debug text can only mean the secret itself was printed.
constexpr std::string_view kSecret = "PLANTED-SECRET-9f3a";
constexpr std::string_view kPassphrase = "PLANTED-PASSPHRASE-77";

TEST(Environment, ReadsItsFormsOnly) {
    EXPECT_EQ(json::from_str<Environment>("\"MAINNET\"").value(), Environment::Mainnet);
    EXPECT_EQ(json::from_str<Environment>("\"Mainnet\"").value(), Environment::Mainnet);
    EXPECT_EQ(json::from_str<Environment>("\"mainnet\"").value(), Environment::Mainnet);
    EXPECT_EQ(json::from_str<Environment>("\"demo\"").value(), Environment::Demo);
    // Upper case, lower case and the capitalized name are read, but matching does not ignore case
    // in general: "MainNet" fails. Spaces are not trimmed, and an empty string does not fall back
    // to a default.
    for (std::string_view bad : {"MainNet", " mainnet", ""}) {
        auto read = json::from_str<Environment>("\"" + std::string(bad) + "\"");
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message(),
                  "unknown variant `" + std::string(bad) + "`, expected one of `Mainnet`, `Testnet`, `Demo`");
    }
    // Written in lower case whichever form was read; the capitalized name is kept for the debug
    // form.
    EXPECT_EQ(json::to_string(Environment::Mainnet), "\"mainnet\"");
    EXPECT_EQ(platform::text::display(Environment::Testnet), "testnet");
    EXPECT_EQ(debug(Environment::Mainnet), "Mainnet");
}

TEST(ExchangeCredentials, MakePicksTheMarketsRecord) {
    // No passphrase is passed for a market whose record has one, so `make` leaves that field empty
    // instead of failing.
    auto okx = ExchangeCredentials::make(exchanges::KucoinSpotMargin, Environment::Testnet, "key", "secret");
    const auto* record = std::get_if<ApiCredentialsWithPassphrase>(&okx.record());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->api_passphrase, "");
    EXPECT_EQ(okx.exchange(), exchanges::KucoinSpotMargin);
    EXPECT_EQ(okx.environment(), Environment::Testnet);

    // The secret and passphrase are given but have no place in a key-only record, so they are
    // dropped and `api_secret()` answers with an empty string.
    auto gmex = ExchangeCredentials::make(exchanges::GmexSpot, Environment::Mainnet, "key", "secret", "pass");
    EXPECT_NE(std::get_if<ApiCredentialsWithKeyOnly>(&gmex.record()), nullptr);
    EXPECT_EQ(gmex.api_secret(), "");

    auto local = ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet);
    EXPECT_EQ(local.api_key(), "");
    EXPECT_NE(std::get_if<ApiCredentials>(&local.record()), nullptr);

    // Unlike `make`, which picks the record itself, `from_record` is handed one and refuses it
    // when it is not the type the exchange uses: OkxLinear needs the record with a passphrase.
    EXPECT_FALSE(ExchangeCredentials::from_record(exchanges::OkxLinear, ApiCredentials{}).has_value());
}

TEST(ExchangeCredentials, DebugFormsNeverShowSecrets) {
    const auto creds = ExchangeCredentials::make(exchanges::OkxLinear, Environment::Testnet, "my-key",
                                                 std::string(kSecret), std::string(kPassphrase));
    // The exact text shows what may appear, namely key and environment; the searches after it say
    // plainly what may not.
    const std::string text = debug(creds);
    EXPECT_EQ(text, "OkxLinear({ api_key: my-key, environment: testnet })");
    EXPECT_EQ(text.find(kSecret), std::string::npos);
    EXPECT_EQ(text.find(kPassphrase), std::string::npos);

    ApiCredentials plain{"k", std::string(kSecret), Environment::Demo};
    EXPECT_EQ(debug(plain), "{ api_key: k, environment: demo }");
    // Where the key alone grants access it is a secret too: Gmex's key is the whole credential, Paradigm's is the
    // bearer token.
    for (const Exchange exchange : {exchanges::GmexSpot, exchanges::ParadigmFutureSpreadDashboard}) {
        // The planted secret is passed as the key here, because for these exchanges the key itself
        // has to be masked.
        const auto keyed =
            ExchangeCredentials::make(exchange, Environment::Mainnet, std::string(kSecret), std::string(kPassphrase));
        EXPECT_EQ(debug(keyed), debug(exchange) + "({ api_key: ***, environment: mainnet })");
    }
    // The bare record masks its key as well, without the exchange around it to say that the key is
    // secret.
    EXPECT_EQ(debug(ApiCredentialsWithKeyOnly{std::string(kSecret), Environment::Mainnet}),
              "{ api_key: ***, environment: mainnet }");
    // Also inside containers and through {fmt}.
    const std::string nested = debug(std::optional<ExchangeCredentials>(creds));
    EXPECT_EQ(nested.find(kSecret), std::string::npos);
    EXPECT_EQ(nested.find(kPassphrase), std::string::npos);
}

TEST(ExchangeCredentials, ReadsTheTaggedObject) {
    // The exchange comes last, after the fields whose meaning depends on it, so reading cannot
    // rely on their order. The unknown field "extra" is ignored.
    auto bybit = json::from_str<ExchangeCredentials>(
        R"({"api_key":"k","api_secret":"s","environment":"testnet","extra":1,"exchange":"bybit_linear"})");
    ASSERT_TRUE(bybit.has_value()) << bybit.error().message();
    EXPECT_EQ(bybit->exchange(), exchanges::BybitLinear);
    EXPECT_EQ(bybit->api_secret(), "s");
    EXPECT_EQ(bybit->environment(), Environment::Testnet);

    // Reading is stricter than `make`: a missing passphrase is an error here, not an empty string.
    auto okx = json::from_str<ExchangeCredentials>(
        R"({"exchange":"okx_linear","api_key":"k","api_secret":"s","environment":"mainnet"})");
    ASSERT_FALSE(okx.has_value());
    EXPECT_EQ(okx.error().message(), "missing field `api_passphrase`");

    // A secret sent for a key-only exchange is accepted and dropped, just as `make` does.
    auto gmex = json::from_str<ExchangeCredentials>(
        R"({"exchange":"gmex_spot","api_key":"k","api_secret":"s","environment":"DEMO"})");
    ASSERT_TRUE(gmex.has_value());
    EXPECT_EQ(gmex->exchange(), exchanges::GmexSpot);
    EXPECT_EQ(gmex->api_secret(), "");

    EXPECT_EQ(json::from_str<ExchangeCredentials>(
                  R"({"exchange":"ZOOMEX_LINEAR","api_key":"k","api_secret":"s","environment":"Mainnet"})")
                  ->exchange(),
              exchanges::ZoomexLinear);
    // The secret and environment are missing too, but the exchange is reported, since without it
    // the needed fields are not known.
    EXPECT_EQ(json::from_str<ExchangeCredentials>(R"({"api_key":"k"})").error().message(), "missing field `exchange`");
    // A repeated exchange is refused rather than letting the first or last one win, as the two
    // could call for different records.
    EXPECT_EQ(
        json::from_str<ExchangeCredentials>(
            R"({"exchange":"bybit_linear","exchange":"bybit_spot","api_key":"k","api_secret":"s","environment":"demo"})")
            .error()
            .message(),
        "duplicate field `exchange`");
    EXPECT_FALSE(json::from_str<ExchangeCredentials>("[]").has_value());
}

}  // namespace
}  // namespace credentials_test
}  // namespace zq_core::domain
