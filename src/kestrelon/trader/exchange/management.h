#pragma once

// Exchange credentials from the management service: one connection and one `GetSecretsByUser` call per lookup,
// authorised by the user's access token. The token, the API secret and the passphrase appear in no log line and
// no error text; only the API key is logged.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/executor.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zqapi_management/client.h"

namespace kestrelon::trader {

// The credentials stored under `secret_id` for `exchange` and `environment`, from the management service at
// `api_url`, or without one at MANAGEMENT_API_URL (then required). Every wait is bounded by `options`.
platform::async::Awaitable<std::expected<zq_core::domain::ExchangeCredentials, zq_core::domain::GeneralError>>
get_exchange_secret(std::string secret_id, std::string access_token, zq_core::domain::Exchange exchange,
                    zq_core::domain::Environment environment, std::optional<std::string> api_url,
                    zqapi_management::ClientOptions options = {});

// The credentials of the entries that are exchange secrets ("type" the string "exchange" and a "data"), in order.
// A "data" that does not read as credentials fails naming the entry's secret id, never quoting the data.
std::expected<std::vector<zq_core::domain::ExchangeCredentials>, zq_core::domain::GeneralError>
exchange_credentials_from_secrets(const std::vector<zqapi_management::SecretEntry>& secrets);

}  // namespace kestrelon::trader
