#include "kestrelon/server/management_secret.h"

#include "kestrelon/trader/management.h"
#include "platform/text/utf8.h"

namespace kestrelon::server {

Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> management_credentials(
    EnvironmentReader environment, zqapi_management::ClientOptions options, User user, std::string secret_id) {
    auto address = environment("MANAGEMENT_API_URL");
    if (!address || !platform::text::is_valid_utf8(*address)) {
        co_return std::unexpected(FollowerFailure{500, "'MANAGEMENT_API_URL' environment variable must be defined"});
    }
    auto client =
        co_await zqapi_management::ManagementClient::connect(std::move(*address), std::nullopt, user.token, options);
    if (!client) co_return std::unexpected(FollowerFailure{500, "Failed to connect to management"});
    auto secrets = co_await client->secret_service().get_secrets_by_user();
    if (!secrets) {
        co_return std::unexpected(
            FollowerFailure{404, "Failed to get secrets for user " + user.email + ": " + secrets.error().display()});
    }
    for (const auto& secret : *secrets) {
        if (!secret.secret_id || *secret.secret_id != secret_id) continue;
        auto credentials = trader::exchange_credentials_from_secrets({secret});
        if (!credentials || credentials->empty()) {
            co_return std::unexpected(
                FollowerFailure{400, "Secret with id " + secret_id + " holds no exchange credentials"});
        }
        co_return std::move(credentials->front());
    }
    co_return std::unexpected(
        FollowerFailure{404, "Secret with id " + secret_id + " not found for user " + user.email});
}

}  // namespace kestrelon::server
