#pragma once

// TEST-ONLY: what `Runtime.connect` builds its core runtime with. Normally the production services; tests
// may switch (through `kestrelon._testing.use_test_services`) to generated candles and fixed trading rules,
// so a backtest runs without the market-data service and without an exchange.

#include <cstddef>
#include <optional>

#include "kestrelon/runtime/runtime_services.h"

namespace bindings::python::runtime {

struct TestServiceSettings {
    std::size_t candles = 0;              // rows per candle topic the generated history holds
    bool real_market_data = false;        // keep the market-data service client; only the trading rules are fixed
    double handler_timeout_seconds = 60;  // the runtime's wait for a data handler
    bool direct_updates = true;           // false: every candle and request travels the request channel
};

// The services for the next `connect`.
kestrelon::runtime::RuntimeServices services_for_connect();

void use_test_services(std::optional<TestServiceSettings> settings);

}  // namespace bindings::python::runtime
