/*
 * Looks up one exchange credential in the management service and turns each way of not finding it
 * into an error text. The lookup settles the address, connects, fetches the user's secrets, keeps
 * those of the requested id, parses them, and returns the first whose exchange and environment
 * both match. Filtering comes before parsing, so only entries of that id can fail the lookup with
 * unreadable data. Nothing is kept between calls: the client and the fetched secrets live only as
 * long as the coroutine.
 */
#include "kestrelon/trader/exchange/management.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestrelon/utils/log_error.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace kestrelon::trader {

namespace {

constexpr std::string_view management_log_target = "kestrelon::trader::management";

using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;

// The JSON text of the string value "exchange".
constexpr std::string_view kExchangeType = "\"exchange\"";

// Why no credential of the user's secret `secret_id` serves the lookup: the user has no secret of that id, or it
// holds no exchange keys, or it holds those of other markets or environments (each named once, in the service's
// order: "the secret s1 holds keys for bybit_linear(testnet), okx_linear(mainnet)"). Names no key.
std::string unregistered_reason(const std::string& secret_id, bool id_known,
                                const std::vector<ExchangeCredentials>& credentials) {
    // Tested first because an unknown id also leaves `credentials` empty, and the next line would
    // then report a secret that does not exist as one without keys.
    if (!id_known) return "the user has no secret with id " + secret_id;
    if (credentials.empty()) return "the secret " + secret_id + " holds no exchange keys";
    std::vector<std::string> held;
    for (const ExchangeCredentials& credential : credentials) {
        std::string one = platform::text::display(credential.exchange()) + "(" +
                          platform::text::display(credential.environment()) + ")";
        // The linear search keeps first-seen order, which a sorted set would lose. Two keys for
        // bybit_linear(testnet) and one for okx_linear(mainnet) give two entries.
        if (std::ranges::find(held, one) == held.end()) held.push_back(std::move(one));
    }
    std::string reason = "the secret " + secret_id + " holds keys for ";
    for (std::size_t i = 0; i < held.size(); ++i) reason += (i == 0 ? "" : ", ") + held[i];
    return reason;
}

}  // namespace

std::expected<std::vector<ExchangeCredentials>, GeneralError> exchange_credentials_from_secrets(
    const std::vector<zqapi_management::SecretEntry>& secrets) {
    std::vector<ExchangeCredentials> credentials;
    for (const zqapi_management::SecretEntry& secret : secrets) {
        const auto type = secret.values_json.find("type");
        const auto data = secret.values_json.find("data");
        // The values are raw JSON text, so the type is compared with its quotes included. Both
        // end() tests precede the dereference of their iterator. Entries of another type are
        // skipped, so a list without exchange secrets gives an empty vector, not an error.
        if (type == secret.values_json.end() || type->second != kExchangeType || data == secret.values_json.end())
            continue;
        auto read = platform::json::from_str<ExchangeCredentials>(data->second);
        if (!read) {
            // The data holds the secret itself: the error says what is wrong, never what is there.
            return std::unexpected(
                GeneralError("Secret " + secret.secret_id.value_or("") +
                             " holds no readable exchange credentials: " + read.error().display_without_input()));
        }
        credentials.push_back(std::move(*read));
    }
    return credentials;
}

// The strings are taken by value so that the coroutine owns them across its suspensions;
// references could outlive the caller's arguments.
platform::async::Awaitable<std::expected<ExchangeCredentials, GeneralError>> get_exchange_secret(
    std::string secret_id, std::string access_token, zq_core::domain::Exchange exchange,
    zq_core::domain::Environment environment, std::optional<std::string> api_url,
    zqapi_management::ClientOptions options) {
    // A given address needs no variable.
    if (!api_url) {
        const char* variable = std::getenv("MANAGEMENT_API_URL");
        if (variable == nullptr || !platform::text::is_valid_utf8(variable)) {
            co_return std::unexpected(
                GeneralError("`MANAGEMENT_API_URL` must be defined in the environment for using Trader"));
        }
        api_url.emplace(variable);
    }
    // `api_url` holds a value on either path here, the caller's or the variable's.
    std::string address = std::move(*api_url);

    auto client = co_await zqapi_management::ManagementClient::connect(std::move(address), std::nullopt,
                                                                       std::move(access_token), options);
    if (!client) {
        co_return utils::log_error(std::expected<ExchangeCredentials, GeneralError>(
            std::unexpected(GeneralError("Failed connecting to management api: " + client.error().display()))));
    }
    KN_LOG_INFO(management_log_target, "Connected to management api");

    auto secrets = co_await client->secret_service().get_secrets_by_user();
    if (!secrets) {
        co_return std::unexpected(
            GeneralError("Failed to fetch secrets from management api: " + secrets.error().display()));
    }
    std::erase_if(*secrets, [&](const zqapi_management::SecretEntry& secret) {
        return !secret.secret_id || *secret.secret_id != secret_id;
    });
    // Taken after the erase, so it means that an entry with this id exists, even if it turns out
    // to hold no exchange keys.
    const bool id_known = !secrets->empty();
    auto credentials = exchange_credentials_from_secrets(*secrets);
    if (!credentials) co_return std::unexpected(std::move(credentials.error()));

    // With testnet and mainnet keys under one id, a mainnet lookup passes over the testnet one; of
    // two equal matches the earlier wins.
    for (ExchangeCredentials& credential : *credentials) {
        if (credential.exchange() != exchange || credential.environment() != environment) continue;
        KN_LOG_INFO(management_log_target, "Found an exchange secret with id {} for {}({}) with API key: {}", secret_id,
                    platform::text::display(credential.exchange()), platform::text::display(credential.environment()),
                    zq_core::domain::shown_api_key(credential));
        // `credential` is a reference into the vector, so without the explicit move it would be
        // copied. The log line above must read it first.
        co_return std::move(credential);
    }
    // No credential has been moved from when the loop ends without a match, so the reason can
    // still list them all.
    co_return utils::log_error(std::expected<ExchangeCredentials, GeneralError>(std::unexpected(
        GeneralError("Secret for " + platform::text::debug(exchange) + "(" + platform::text::debug(environment) +
                     ") was not registered: " + unregistered_reason(secret_id, id_known, *credentials)))));
}

}  // namespace kestrelon::trader
