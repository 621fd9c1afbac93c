/*
 * Turns the body of a Zoomex answer into an exchange error, or into nothing when it is no refusal.
 * The hook reads the clock and passes on the body text; the HTTP status is not looked at here. A
 * refusal is classified by its return code first, and a rate limit then gets an error type
 * carrying the wait, if one can be told.
 */
#include "ri_vevizidav/zoomex/error_handler.h"

#include <chrono>

#include "zq_core/client/rest/limit_reset.h"

namespace ri_vevizidav::zoomex {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

// From the answer's own time (Zoomex's clock; `now` for an answer that tells none) to the reset; none when the reset is
// absent, already past or no representable instant.
std::optional<zq_core::domain::ExchangeErrorType::RetryAfter> retry_after(const Error& body,
                                                                          platform::text::UtcTime now) {
    // The sign is checked before the cast below, since -1 would become a huge unsigned instant.
    if (!body.rate_limit_reset_ms || *body.rate_limit_reset_ms < 0) return std::nullopt;
    const auto wait =
        zq_core::client::rest::limit_reset_wait(static_cast<std::uint64_t>(*body.rate_limit_reset_ms), body.time, now);
    // A wait of exactly zero also counts as none; the error stays a rate limit but names no delay.
    if (!wait || *wait <= std::chrono::nanoseconds::zero()) return std::nullopt;
    return wait;
}

}  // namespace

const zq_core::client::rest::RefusalCodes return_codes{};

std::optional<ExchangeError> error_from_body(std::string_view content, platform::text::UtcTime now) {
    auto body = platform::json::from_str<Error>(content);
    // A body that does not parse is itself reported as an error, with its content attached, rather
    // than passed over as a success.
    if (!body) {
        std::string message = "Unable to parse response.content: " + body.error().display() + "\n";
        message.append(zq_core::client::rest::displayed_content(content));
        return ExchangeError::parsing_error(std::move(message));
    }
    // Compared before the next statement moves the message out of the body.
    const bool throttled = body->ret_msg == rate_limit_message;
    auto error = zq_core::client::rest::answer_refusal(return_codes, body->ret_code, std::move(body->ret_msg));
    // Either the message or the code's kind marks a rate limit, but only on an answer already
    // found to be a refusal: the message alone creates no error.
    if (error && (throttled || error->kind() == ExchangeErrorKind::RateLimit)) {
        error->error_type = zq_core::domain::ExchangeErrorType::rate_limit(retry_after(*body, now));
    }
    return error;
}

std::optional<ExchangeError> ErrorHook::handle(const zq_core::client::rest::ErrorHandlerBase&,
                                               const zq_core::client::rest::RestResponse& response) {
    const platform::text::UtcTime now =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    return error_from_body(response.content, now);
}

}  // namespace ri_vevizidav::zoomex
