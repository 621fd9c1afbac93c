#pragma once

// How Gmex's answers become exchange errors. Gmex's answers carry a "code" whose success values are not documented,
// so a successful (2xx) answer is never judged here: the operation reads it. Any other status the REST layer does
// not map itself is an Unknown error "status <N>, content: <body, cut at 1500 characters>", so that an HTTP refusal
// never passes for a placed or cancelled order.

#include <optional>

#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::gmex {

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::gmex
