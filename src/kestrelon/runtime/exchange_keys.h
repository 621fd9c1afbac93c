#pragma once

// The exchange-keys file of a live run: one JSON array holding exactly one credential object, whose
// environment must be the run's (Mainnet for Live, Testnet for LiveTestnet).

#include <expected>
#include <string>

#include "kestrelon/runtime/runtime_params.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {

// Reads the credentials of a Live or LiveTestnet run from `path` (relative paths from the working
// directory). Failures are logged at ERROR as the run's texts say, and returned; nothing falls back to the
// management service. Neither the errors nor the log lines ever quote a value of the file.
std::expected<zq_core::domain::ExchangeCredentials, zq_core::domain::GeneralError> read_exchange_keys(
    const std::string& path, RuntimeMode mode);

}  // namespace kestrelon::runtime
