#pragma once

// The Bybit error hook of the REST clients of the linear, inverse, option and copy-trading markets: every reply
// the status rules leave open (successful ones included) is judged by its body's return code, and a rate-limit
// code by the reply's reset-time header.

#include <optional>

#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::bybit {

struct ErrorHook {
    // No error for a body with return code 0; see error_codes.h for the rest.
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
    // The answer's own time (its envelope's "time"), by which the client measures Bybit's clock.
    static std::optional<std::uint64_t> answer_time_ms(const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

// The handler of the clients' ExchangeClient<ErrorHook, HeadersBuilderBybit>.
using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::bybit
