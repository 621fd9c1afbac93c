/*
 * Maps each market to the shape of credentials it needs, then builds, reads and prints them by
 * that shape. credential_kind decides; make, from_record and the JSON reader all follow it, which
 * keeps the held record in step with its market. The debug texts share one formatter, which prints
 * the key it is handed, so masking has to happen before the call.
 */
#include "zq_core/domain/credentials.h"

#include <string_view>

#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace zq_core::domain {
namespace {

std::string key_and_environment(std::string_view api_key, Environment environment) {
    std::string out = "{ api_key: ";
    out.append(api_key);
    out.append(", environment: ");
    out.append(environment_written(environment));
    out.append(" }");
    return out;
}

// Where the API key alone grants access (Gmex's key is the whole credential, Paradigm's the bearer token), it is a
// secret and shown masked.
constexpr std::string_view masked_key = "***";

// The Paradigm market is named on its own because credential_kind gives it KeyAndSecret: the kind
// test alone would leave its token readable.
bool key_is_secret(Exchange exchange) {
    return credential_kind(exchange) == CredentialKind::KeyOnly || exchange == exchanges::ParadigmFutureSpreadDashboard;
}

// Gives the position of the kind's record in ExchangeCredentials::Record, so these numbers must
// follow the order of the variant's alternatives. Reordering the variant without changing them
// would make from_record refuse matching records and accept wrong ones.
std::size_t record_index(CredentialKind kind) {
    switch (kind) {
        case CredentialKind::WithPassphrase: return 1;
        case CredentialKind::KeyOnly: return 2;
        case CredentialKind::KeyAndSecret: break;
    }
    return 0;
}

}  // namespace

// A market not listed here falls to KeyAndSecret, so a new one that needs a passphrase or only a
// key must get its own case; building, reading and masking then follow.
CredentialKind credential_kind(Exchange exchange) {
    switch (exchange) {
        case exchanges::OkxSpot:
        case exchanges::OkxLinear:
        case exchanges::OkxInverse:
        case exchanges::OkxOption:
        case exchanges::OkxSpotMargin:
        case exchanges::KucoinSpot:
        case exchanges::KucoinLinear:
        case exchanges::KucoinInverse:
        case exchanges::KucoinSpotMargin: return CredentialKind::WithPassphrase;
        case exchanges::GmexSpot: return CredentialKind::KeyOnly;
        default: return CredentialKind::KeyAndSecret;
    }
}

ExchangeCredentials ExchangeCredentials::make(Exchange exchange, Environment environment,
                                              std::optional<std::string> api_key, std::optional<std::string> api_secret,
                                              std::optional<std::string> api_passphrase) {
    std::string key = std::move(api_key).value_or(std::string{});
    switch (credential_kind(exchange)) {
        case CredentialKind::WithPassphrase:
            return {exchange,
                    ApiCredentialsWithPassphrase{std::move(key), std::move(api_secret).value_or(std::string{}),
                                                 std::move(api_passphrase).value_or(std::string{}), environment}};
        case CredentialKind::KeyOnly: return {exchange, ApiCredentialsWithKeyOnly{std::move(key), environment}};
        case CredentialKind::KeyAndSecret: break;
    }
    return {exchange, ApiCredentials{std::move(key), std::move(api_secret).value_or(std::string{}), environment}};
}

std::optional<ExchangeCredentials> ExchangeCredentials::from_record(Exchange exchange, Record record) {
    // Compares the record type only, not its contents: ApiCredentials for OkxSpot has index 0
    // where 1 is needed and gives nothing, while a passphrase record with empty texts is accepted.
    if (record.index() != record_index(credential_kind(exchange))) return std::nullopt;
    return ExchangeCredentials(exchange, std::move(record));
}

std::string ExchangeCredentials::api_key() const {
    // One generic lambda serves every alternative because all the records name this field alike; a
    // new record type without it would not compile.
    return std::visit([](const auto& r) { return r.api_key; }, record_);
}

std::string ExchangeCredentials::api_secret() const {
    if (const auto* r = std::get_if<ApiCredentials>(&record_)) return r->api_secret;
    if (const auto* r = std::get_if<ApiCredentialsWithPassphrase>(&record_)) return r->api_secret;
    return {};
}

Environment ExchangeCredentials::environment() const {
    return std::visit([](const auto& r) { return r.environment; }, record_);
}

std::string credentials_debug(const ApiCredentials& c) { return key_and_environment(c.api_key, c.environment); }

std::string credentials_debug(const ApiCredentialsWithPassphrase& c) {
    return key_and_environment(c.api_key, c.environment);
}

// The record carries no market to ask, but its type already says that the key is the whole
// credential, so the mask is applied unconditionally.
std::string credentials_debug(const ApiCredentialsWithKeyOnly& c) {
    return key_and_environment(masked_key, c.environment);
}

std::string credentials_debug(const ExchangeCredentials& credentials) {
    std::string out(exchange_name(credentials.exchange()));
    out.push_back('(');
    // Goes through shown_api_key and not the record's own debug form, since whether to mask
    // depends on the market as well as on the record type.
    out.append(key_and_environment(shown_api_key(credentials), credentials.environment()));
    out.push_back(')');
    return out;
}

std::string shown_api_key(const ExchangeCredentials& credentials) {
    if (key_is_secret(credentials.exchange())) return std::string(masked_key);
    return credentials.api_key();
}

// The market is left out, so OkxSpot and OkxLinear with the same key and environment compare
// equal. The real key is used because masked ones would make all Gmex accounts of an environment
// look like one.
std::string account_of(const ExchangeCredentials& credentials) {
    return std::string(environment_name(credentials.environment())) + '\n' + credentials.api_key();
}

}  // namespace zq_core::domain

namespace platform::json {

// Finds the tag first and then reads the same object again as the record of that market, so
// "exchange" may stand anywhere among the keys. `out` is assigned only once the record has been
// read, so a failure leaves it unchanged.
Result Reader<zq_core::domain::ExchangeCredentials>::read(ValueRef value, zq_core::domain::ExchangeCredentials& out) {
    using namespace zq_core::domain;
    if (!value.is_object()) return std::unexpected(detail::type_error(value, expecting()));
    ValueRef tag;
    // The scan goes on after the first match, so that a repeated "exchange" is reported and
    // neither value silently wins.
    for (ValueRef member : value) {
        if (member.key() != "exchange") continue;
        if (tag) {
            return std::unexpected(Error::duplicate_field("exchange"));
        }
        tag = member;
    }
    if (!tag) return std::unexpected(Error::missing_field("exchange"));
    if (!tag.is_string()) return std::unexpected(detail::type_error(tag, "variant identifier"));
    const auto exchange = exchange_from_text(tag.as_string());
    if (!exchange) {
        return std::unexpected(Error::unknown_variant(tag.as_string(), exchange_names()));
    }
    auto read_record = [&]<class R>(R record) -> Result {
        if (auto r = Reader<R>::read(value, record); !r) return r;
        // The dereference relies on the switch below choosing R by the same credential_kind that
        // from_record checks; with a mismatched record type the optional would be empty.
        out = *ExchangeCredentials::from_record(*exchange, std::move(record));
        return {};
    };
    switch (credential_kind(*exchange)) {
        case CredentialKind::WithPassphrase: return read_record(ApiCredentialsWithPassphrase{});
        case CredentialKind::KeyOnly: return read_record(ApiCredentialsWithKeyOnly{});
        case CredentialKind::KeyAndSecret: break;
    }
    return read_record(ApiCredentials{});
}

}  // namespace platform::json
