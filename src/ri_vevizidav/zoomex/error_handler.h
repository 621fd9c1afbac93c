#pragma once

// Zoomex's error body and the one error hook of both Zoomex markets. Every answer the status rules leave open
// (successful ones included) is read as `Error`: "ret_code" 0 is no error; any other code is of its type in
// `return_codes`, and "ret_msg" exactly "Too many visits!" (or a rate-limit code) a rate limit lasting until
// "rate_limit_reset_ms"; each with Zoomex's message and code. A body that does not read is a ParsingError "Unable to
// parse response.content: <reason>\n<content>", the content cut at 1500 characters. Only "ret_code" and "ret_msg" are
// required: an answer without the rate-limit fields (an accepted order among them) passes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::zoomex {

struct Error {
    std::string ret_msg;
    std::int64_t ret_code = 0;
    std::optional<std::uint16_t> rate_limit_status;
    std::optional<std::uint16_t> rate_limit;
    std::optional<std::int64_t> rate_limit_reset_ms;
    // When the answer was made (milliseconds, Zoomex's clock), where it tells it: the reset is waited for from it.
    std::optional<std::uint64_t> time;
};

inline constexpr std::string_view rate_limit_message = "Too many visits!";

// Zoomex's documented codes that have a type of their own. Zoomex's code table was not collected here: none is typed
// yet (every code is Unknown, its rate limit known by its text), and a documented code is a row here.
extern const zq_core::client::rest::RefusalCodes return_codes;

// The hook's judgement of one body at `now`. The retry-after of a rate limit runs from the answer's own "time" (`now`
// when it tells none) to the reset instant;
// there is none when the reset is absent, already past or no representable instant.
std::optional<zq_core::domain::ExchangeError> error_from_body(std::string_view content, platform::text::UtcTime now);

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::zoomex

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::Error> {
    using T = ri_vevizidav::zoomex::Error;
    static constexpr auto description = json::record<T>(
        "Error", json::field(&T::ret_msg, "ret_msg"), json::field(&T::ret_code, "ret_code"),
        json::field(&T::rate_limit_status, "rate_limit_status"), json::field(&T::rate_limit, "rate_limit"),
        json::field(&T::rate_limit_reset_ms, "rate_limit_reset_ms"), json::field(&T::time, "time").tolerant());
};
