#include "kestrelon/server/management_secret.h"

#include <algorithm>
#include <cctype>

#include "kestrelon/server/log_targets.h"
#include "kestrelon/trader/exchange/management.h"
#include "platform/json/value.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/utf8.h"

namespace kestrelon::server {

namespace {

// The management service failed or answered what does not read: the follower cannot be made through no fault
// of the caller's.
constexpr std::uint16_t kBadGateway = 502;

constexpr std::string_view kAddressVariable = "MANAGEMENT_API_URL";

// E-mail addresses compared as the identity provider and the management service may write them: ASCII letters in
// either case.
bool same_address(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The exchange a secret's data names, when it names one: what the secret is for, even when the rest does not read.
std::optional<zq_core::domain::Exchange> named_exchange(const zqapi_management::SecretEntry& secret) {
    const auto data = secret.values_json.find("data");
    if (data == secret.values_json.end()) return std::nullopt;
    const auto document = platform::json::parse(data->second);
    if (!document || !document->root().is_object()) return std::nullopt;
    const auto tag = document->root().find("exchange");
    if (!tag || !tag.is_string()) return std::nullopt;
    return zq_core::domain::exchange_from_text(tag.as_string());
}

}  // namespace

std::optional<std::string> management_settings_problem(const EnvironmentReader& environment) {
    auto address = environment(kAddressVariable);
    if (address && platform::text::is_valid_utf8(*address)) return std::nullopt;
    return "'" + std::string(kAddressVariable) + "' environment variable must be defined";
}

Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> management_credentials(
    EnvironmentReader environment, zqapi_management::ClientOptions options, User user, std::string secret_id) {
    if (auto problem = management_settings_problem(environment)) {
        co_return std::unexpected(FollowerFailure{500, std::move(*problem)});
    }
    auto address = environment(kAddressVariable);
    auto client =
        co_await zqapi_management::ManagementClient::connect(std::move(*address), std::nullopt, user.token, options);
    if (!client) {
        KN_LOG_WARN(log_target, "Failed to connect to management: {}", client.error().display());
        co_return std::unexpected(FollowerFailure{kBadGateway, "Failed to connect to management"});
    }
    auto secrets = co_await client->secret_service().get_secrets_by_user();
    if (!secrets) {
        // The caller gets the status in short; the whole of it (details, metadata) is for the operator.
        KN_LOG_WARN(log_target, "Failed to get secrets for user {}: {}", platform::text::escaped(user.email),
                    secrets.error().display());
        co_return std::unexpected(FollowerFailure{
            kBadGateway, "Failed to get secrets for user " + user.email + ": " + secrets.error().summary()});
    }
    for (const auto& secret : *secrets) {
        if (!secret.secret_id || *secret.secret_id != secret_id) continue;
        // The service answers the token's user: a secret it says is another user's is not the caller's to follow
        // with.
        if (secret.owner_email && !same_address(*secret.owner_email, user.email)) {
            KN_LOG_WARN(log_target, "The management service answered secret {} for user {} as another user's",
                        platform::text::escaped(secret_id), platform::text::escaped(user.id));
            co_return std::unexpected(
                FollowerFailure{404, "Secret with id " + secret_id + " is not a secret of user " + user.email});
        }
        auto credentials = trader::exchange_credentials_from_secrets({secret});
        // Its text names the secret and what does not read, never the data.
        if (!credentials) {
            co_return std::unexpected(
                FollowerFailure{kBadGateway, credentials.error().message(), named_exchange(secret)});
        }
        if (credentials->empty()) {
            co_return std::unexpected(
                FollowerFailure{400, "Secret with id " + secret_id + " holds no exchange credentials"});
        }
        co_return std::move(credentials->front());
    }
    co_return std::unexpected(
        FollowerFailure{404, "Secret with id " + secret_id + " not found for user " + user.email});
}

}  // namespace kestrelon::server
