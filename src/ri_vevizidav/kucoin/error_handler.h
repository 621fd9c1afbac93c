#pragma once

// KuCoin's answer code {"code": "<digits>", "msg": <text>} and the one error hook of every KuCoin market client.
//
// - A body that reads as `Err` (a JSON object whose "code" is a decimal text, a number or "INF", as the envelope
//   reads it) is judged by its code, under any status: 200000 is no error; any other code has its type in
//   `return_codes`. The error carries "msg" (without one, the body as the response
//   display shows it) and the code: KuCoin's refusal in a 2xx answer is an error too.
// - Any other body passes to the operation under a 2xx status (whose envelope then does not read: a ParsingError);
//   under any other status the hook sees (the REST layer decides 401, 403 for some markets, 429, 503 and 504) it is
//   Unknown "status <N>, content: " + the start of the body, escaped (`unsuccessful_status_error`), never a success.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin {

struct Err {
    std::int64_t code = 0;
    std::optional<std::string> msg;

    friend bool operator==(const Err&, const Err&) = default;
};

// KuCoin's documented codes that have a type of their own: 200001 to 200003 InvalidOrder; 400001 to 400007 (a
// missing header, an invalid timestamp, an unknown key, a wrong passphrase or signature, an IP not allowed, access
// denied) and 411100 (user frozen) Authentication; 429000 (too many requests) RateLimit. Every other code is
// Unknown.
extern const zq_core::client::rest::RefusalCodes return_codes;

// The error of a KuCoin code and message (see above); none for 200000.
std::optional<zq_core::domain::ExchangeError> error_from_code(std::int64_t code, std::string msg);

// The code of a KuCoin answer: its "code" as text or number, "INF" the largest value (the envelope's reading).
using CodeReading = zq_core::utils::StringOrI64;

// The hook's judgement of one response (see above).
std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content);

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

// Reads a JSON string holding a decimal integer; anything else fails.
struct CodeText {
    static platform::json::Result read(platform::json::ValueRef value, std::int64_t& out);
    static void write(platform::json::Output& out, const std::int64_t& value);
};

}  // namespace ri_vevizidav::kucoin

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::Err> {
    using T = ri_vevizidav::kucoin::Err;
    static constexpr auto description = json::record<T>(
        "Err", json::field(&T::code, "code").with<ri_vevizidav::kucoin::CodeReading>(), json::field(&T::msg, "msg"));
};
