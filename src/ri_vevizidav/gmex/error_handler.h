#pragma once

// How Gmex's answers become exchange errors. Gmex's answers carry a "code" whose success values are not documented,
// so a successful (2xx) answer is never judged here: the operation reads it (a cancellation's code other than 0 is
// Gmex's refusal: `refusal`). Under any other status the REST layer does not map itself, an answer that reads as
// `ErrorBody` is Gmex's refusal, of its code's type in `return_codes`, with Gmex's message and code; any other body is
// `unsuccessful_status_error` ("status <N>, content: <the start of the body>"), so that an HTTP refusal never passes
// for a placed or cancelled order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::gmex {

// The two fields of a Gmex answer that say what became of a request, both required.
struct ErrorBody {
    std::int64_t code = 0;
    std::string message;
};

// Gmex's documented codes that have a type of their own: the documents collected here name none, so every code is
// Unknown (with Gmex's message and code); a documented code is a row here.
extern const zq_core::client::rest::RefusalCodes return_codes;

// Gmex's refusal of a request: the type of `code` in `return_codes`, with the message and the code.
zq_core::domain::ExchangeError refusal(std::int64_t code, std::string message);

// The hook's judgement of one answer (see above).
std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content);

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::gmex

template <>
struct platform::json::Describe<ri_vevizidav::gmex::ErrorBody> {
    using T = ri_vevizidav::gmex::ErrorBody;
    static constexpr auto description =
        json::record<T>("ErrorBody", json::field(&T::code, "code"), json::field(&T::message, "message"));
};
