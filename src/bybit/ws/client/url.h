#pragma once

// The address of Bybit's v5 private stream: "wss://" + the stream host of the environment (Bybit's endpoint
// table) + "/v5/private", with "?max_active_time=<value, percent-encoded>" when a value is given, passed through
// the process's endpoint overrides (KESTRELON_ENDPOINT_OVERRIDES).

#include <expected>
#include <optional>
#include <string>

#include "bybit/ws/client/client_error.h"

namespace bybit::ws::client {

// Fails (ConnectFailed, of the url kind) only when the endpoint overrides are malformed.
std::expected<std::string, ClientError> build_url(const std::optional<std::string>& max_alive_time, bool testnet);

}  // namespace bybit::ws::client
