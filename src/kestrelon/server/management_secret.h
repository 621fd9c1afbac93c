#pragma once

// The follower's exchange credentials from the management service at MANAGEMENT_API_URL, looked up with the
// caller's own token (read on every creation). The token and the secret's values reach no answer and no log
// line; the service's failures reach the answer in their redacted display.

#include <expected>
#include <functional>
#include <string>

#include "kestrelon/server/auth.h"
#include "kestrelon/server/routes/follower/create.h"
#include "zqapi_management/client.h"

namespace kestrelon::server {

// 500 "'MANAGEMENT_API_URL' environment variable must be defined", 500 "Failed to connect to management",
// 404 "Failed to get secrets for user <email>: <status>", 404 "Secret with id <id> not found for user <email>",
// 400 "Secret with id <id> holds no exchange credentials".
Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> management_credentials(
    EnvironmentReader environment, zqapi_management::ClientOptions options, User user, std::string secret_id);

}  // namespace kestrelon::server
