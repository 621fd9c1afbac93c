#pragma once

// The exchange-keys file of a live run: one JSON array holding exactly one credential object, whose exchange must be
// the run's and whose environment the run's (Mainnet for Live, Testnet for LiveTestnet), with a key and (but for a
// key-only market) a secret that are not empty.

#include <expected>
#include <string>

#include "kestrelon/runtime/runtime_params.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {

// Reads the credentials of a Live or LiveTestnet run trading `exchange` from `path` (relative paths from the working
// directory). Failures are logged at ERROR as the run's texts say, and returned, each naming the file ("Failed to
// read the exchange-keys file keys.json: Is a directory (os error 21)", "The exchange-keys file keys.json holds keys
// for binance_linear while the run trades bybit_linear"); nothing falls back to the management service. Neither the
// errors nor the log lines ever quote a value of the file.
std::expected<zq_core::domain::ExchangeCredentials, zq_core::domain::GeneralError> read_exchange_keys(
    const std::string& path, RuntimeMode mode, zq_core::domain::Exchange exchange);

}  // namespace kestrelon::runtime
