#pragma once

// How Paradigm's answers become exchange errors. Paradigm's error bodies carry no code this client reads, so a
// successful (2xx) answer is left to the operation, and any other status the REST layer does not map itself is an
// Unknown error "status <N>, content: <the start of the body, escaped>" (`unsuccessful_status_error`): a cancel
// answered 400 or 404 is an error, never done.

#include <optional>

#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::paradigm {

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::paradigm
