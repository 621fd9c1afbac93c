#pragma once

// How Newex's answers become exchange errors. The exchange's own: (the model's API: rewrite) its envelope
// {"code":0,"msg":"OK","data":...}, where any other code is its refusal, whatever the status; and its documented codes,
// rows of `return_codes`. A non-2xx answer whose body is no envelope is the kit's `unsuccessful_status_error`.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::newex {

struct ErrorBody {
    std::int64_t code = 0;
    std::string msg;
};

extern const zq_core::client::rest::RefusalCodes return_codes;

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::newex

template <>
struct platform::json::Describe<ri_vevizidav::newex::ErrorBody> {
    using T = ri_vevizidav::newex::ErrorBody;
    static constexpr auto description =
        json::record<T>("ErrorBody", json::field(&T::code, "code"), json::field(&T::msg, "msg"));
};
