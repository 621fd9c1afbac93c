#pragma once

// Exchange account credentials. Most markets sign with a key and a secret, OKX and KuCoin also need a
// passphrase, Gmex spot needs a key only. No text form of these records ever shows the secret or the
// passphrase: the debug form is "{ api_key: <key>, environment: <environment> }", and where the key alone grants
// access (Gmex's key-only record, Paradigm's bearer token) it shows the key as "***" too.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/json/read.h"
#include "platform/json/record.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"

namespace zq_core::domain {

struct ApiCredentials {
    std::string api_key;
    std::string api_secret;
    Environment environment = Environment::Mainnet;

    friend bool operator==(const ApiCredentials&, const ApiCredentials&) = default;
};

struct ApiCredentialsWithPassphrase {
    std::string api_key;
    std::string api_secret;
    std::string api_passphrase;
    Environment environment = Environment::Mainnet;

    friend bool operator==(const ApiCredentialsWithPassphrase&, const ApiCredentialsWithPassphrase&) = default;
};

struct ApiCredentialsWithKeyOnly {
    std::string api_key;
    Environment environment = Environment::Mainnet;

    friend bool operator==(const ApiCredentialsWithKeyOnly&, const ApiCredentialsWithKeyOnly&) = default;
};

// Which credential record a market needs.
enum class CredentialKind : std::uint8_t { KeyAndSecret, WithPassphrase, KeyOnly };
CredentialKind credential_kind(Exchange exchange);

// The credentials of one account: the market (the variant) and the one record that market needs.
// Built only through `make` or `from_record`, so the record always matches the market.
class ExchangeCredentials {
public:
    using Record = std::variant<ApiCredentials, ApiCredentialsWithPassphrase, ApiCredentialsWithKeyOnly>;

    // Empty credentials of the default market (BybitLinear, Mainnet).
    ExchangeCredentials() : exchange_(kDefaultExchange), record_(ApiCredentials{}) {}

    // The credentials of `exchange`, absent texts taken as empty; texts the market's record has no field
    // for are dropped.
    static ExchangeCredentials make(Exchange exchange, Environment environment,
                                    std::optional<std::string> api_key = std::nullopt,
                                    std::optional<std::string> api_secret = std::nullopt,
                                    std::optional<std::string> api_passphrase = std::nullopt);

    // The credentials of `exchange` holding `record`; nothing when the record is not the kind the market needs.
    static std::optional<ExchangeCredentials> from_record(Exchange exchange, Record record);

    Exchange exchange() const { return exchange_; }
    std::string api_key() const;
    // Empty for the key-only record.
    std::string api_secret() const;
    Environment environment() const;

    const Record& record() const& { return record_; }
    Record&& record() && { return std::move(record_); }

    friend bool operator==(const ExchangeCredentials&, const ExchangeCredentials&) = default;

private:
    ExchangeCredentials(Exchange exchange, Record record) : exchange_(exchange), record_(std::move(record)) {}

    Exchange exchange_;
    Record record_;
};

// Debug forms (secret and passphrase never included).
std::string credentials_debug(const ApiCredentials& credentials);
std::string credentials_debug(const ApiCredentialsWithPassphrase& credentials);
std::string credentials_debug(const ApiCredentialsWithKeyOnly& credentials);
// "BybitLinear({ api_key: k, environment: mainnet })"
std::string credentials_debug(const ExchangeCredentials& credentials);

// The API key as every text form shows it: the key, or "***" where the key alone grants access (Gmex's key-only
// record, Paradigm's bearer token).
std::string shown_api_key(const ExchangeCredentials& credentials);

// The exchange account the credentials trade on, as a key to compare accounts by: one account has one API key per
// environment, whatever market of the exchange it trades. Holds the key: never shown.
std::string account_of(const ExchangeCredentials& credentials);

}  // namespace zq_core::domain

// The debug forms show the key and the environment only.
template <>
struct platform::text::Debug<zq_core::domain::ApiCredentials> {
    static void write(std::string& out, const zq_core::domain::ApiCredentials& c) {
        out.append(zq_core::domain::credentials_debug(c));
    }
};

template <>
struct platform::text::Debug<zq_core::domain::ApiCredentialsWithPassphrase> {
    static void write(std::string& out, const zq_core::domain::ApiCredentialsWithPassphrase& c) {
        out.append(zq_core::domain::credentials_debug(c));
    }
};

template <>
struct platform::text::Debug<zq_core::domain::ApiCredentialsWithKeyOnly> {
    static void write(std::string& out, const zq_core::domain::ApiCredentialsWithKeyOnly& c) {
        out.append(zq_core::domain::credentials_debug(c));
    }
};

template <>
struct platform::text::Debug<zq_core::domain::ExchangeCredentials> {
    static void write(std::string& out, const zq_core::domain::ExchangeCredentials& c) {
        out.append(zq_core::domain::credentials_debug(c));
    }
};

// Credentials are only ever read. The records read from the same object as the "exchange" tag; keys a
// record does not have are skipped.
template <>
struct platform::json::Describe<zq_core::domain::ApiCredentials> {
    using R = zq_core::domain::ApiCredentials;
    static constexpr auto description =
        json::record<R>("ApiCredentials", json::field(&R::api_key, "api_key"),
                        json::field(&R::api_secret, "api_secret"), json::field(&R::environment, "environment"));
};

template <>
struct platform::json::Describe<zq_core::domain::ApiCredentialsWithPassphrase> {
    using R = zq_core::domain::ApiCredentialsWithPassphrase;
    static constexpr auto description = json::record<R>(
        "ApiCredentialsWithPassphrase", json::field(&R::api_key, "api_key"), json::field(&R::api_secret, "api_secret"),
        json::field(&R::api_passphrase, "api_passphrase"), json::field(&R::environment, "environment"));
};

template <>
struct platform::json::Describe<zq_core::domain::ApiCredentialsWithKeyOnly> {
    using R = zq_core::domain::ApiCredentialsWithKeyOnly;
    static constexpr auto description = json::record<R>(
        "ApiCredentialsWithKeyOnly", json::field(&R::api_key, "api_key"), json::field(&R::environment, "environment"));
};

// One object: "exchange" (any read form of Exchange) selects the variant, the other keys are the record of
// that variant.
template <>
struct platform::json::Reader<zq_core::domain::ExchangeCredentials> {
    static std::string expecting() { return "internally tagged enum ExchangeCredentials"; }
    static Result read(ValueRef value, zq_core::domain::ExchangeCredentials& out);
};
