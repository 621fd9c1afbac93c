#pragma once

// How Gmex's answers become exchange errors. Every Gmex answer carries a "code", 0 when the request was done: a
// successful (2xx) answer whose integer "code" is another is Gmex's refusal (zq_core/client/rest/refusal_codes.h:
// `answer_refusal`), of its code's type in `return_codes`, with Gmex's "message" (the start of the body where it has
// none) and code, on every operation alike (the market list, placements, cancellations, open orders); a 2xx body
// without an integer "code" is left to the operation, which fails it as an answer it cannot read. Under any other
// status the REST layer does not map itself, an answer that reads as `ErrorBody` is Gmex's refusal the same way; any
// other body is `unsuccessful_status_error` ("status <N>, content: <the start of the body>"), so that an HTTP refusal
// never passes for a placed or cancelled order.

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

// The same fields of a successful answer, each absent where the answer gives none that reads.
struct AnswerVerdict {
    std::optional<std::int64_t> code;
    std::optional<std::string> message;
};

// Gmex's documented codes that have a type of their own: the documents collected here name none, so every code is
// Unknown (with Gmex's message and code); a documented code is a row here.
extern const zq_core::client::rest::RefusalCodes return_codes;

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
struct platform::json::Describe<ri_vevizidav::gmex::AnswerVerdict> {
    using T = ri_vevizidav::gmex::AnswerVerdict;
    static constexpr auto description = json::record<T>("AnswerVerdict", json::field(&T::code, "code").tolerant(),
                                                        json::field(&T::message, "message").tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::gmex::ErrorBody> {
    using T = ri_vevizidav::gmex::ErrorBody;
    static constexpr auto description =
        json::record<T>("ErrorBody", json::field(&T::code, "code"), json::field(&T::message, "message"));
};
