#pragma once

// The follower's exchange credentials from the management service at MANAGEMENT_API_URL, looked up with the
// caller's own token (read on every creation). The token and the secret's values reach no answer and no log
// line. The service's failures reach the caller as 502 in short (the status code's name and the head of its
// message) and the operator's log whole.

#include <expected>
#include <functional>
#include <string>

#include "kestrelon/server/auth.h"
#include "kestrelon/server/routes/follower/create.h"
#include "zqapi_management/client.h"

namespace kestrelon::server {

// 500 "'MANAGEMENT_API_URL' environment variable must be defined", 502 "Failed to connect to management",
// 502 "Failed to get secrets for user <email>: <code>: <message>" (an answer that does not decode: "Internal:
// failed to decode Protobuf message: ..."), 404 "Secret with id <id> not found for user <email>",
// 404 "Secret with id <id> is not a secret of user <email>" (the service names another owner: its e-mail address,
// letter case aside, is not the caller's), 502 "Secret <id> holds no readable exchange credentials: <what does not
// read>" (with the exchange its data names, when that reads, for creation to refuse a secret of another exchange
// as such), 400 "Secret with id <id> holds no exchange credentials" (not an exchange secret).
// Why the management service cannot be reached from the settings (MANAGEMENT_API_URL unset or not UTF-8): the
// text creation answers with, which the server's start reports as well; none when they serve.
std::optional<std::string> management_settings_problem(const EnvironmentReader& environment);

Awaitable<std::expected<zq_core::domain::ExchangeCredentials, FollowerFailure>> management_credentials(
    EnvironmentReader environment, zqapi_management::ClientOptions options, User user, std::string secret_id);

}  // namespace kestrelon::server
